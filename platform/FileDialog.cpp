#include "platform/FileDialog.h"

#include "platform/FileReplacement.h"
#include "platform/PlatformServices.h"
#include "texts/Language.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace {
const TextPair kNameNotKept{
    QStringLiteral("Имя файла \"%1\" содержит байты не в кодировке UTF-8, и диалог не может передать его точно. "
                   "Переименуйте файл или укажите его в командной строке."),
    QStringLiteral("The file name \"%1\" holds bytes that are not UTF-8, which the dialog cannot pass on exactly. "
                   "Rename the file or give it on the command line.")};
const TextPair kWarning{QStringLiteral("Внимание"), QStringLiteral("Warning")};

// Qt decodes a name that is no UTF-8 with U+FFFD for its odd bytes and then
// looks for a file under that text, which is another name: its list leaves
// such a file out, and a name given to the dialog in that form (the last one
// chosen, a project opened from the command line or dropped) would open
// nothing or be written as another file. The name chosen is taken back to
// the entry's own bytes; one that cannot be (it matches no entry, or
// several) is refused here, with the dialog still open.
class ByteExactFileDialog : public QFileDialog {
public:
    ByteExactFileDialog(PlatformServices& services, QWidget* owner, const QString& title)
        : QFileDialog(owner, title), services_(services)
    {}

    // The chosen name, when it had to be taken back to its bytes.
    std::optional<QString> Chosen;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.size() != 1 || !files.constFirst().contains(QChar::ReplacementCharacter))
            return QFileDialog::accept();
        Chosen = ExistingFileNameOf(files.constFirst());
        if (!Chosen) {
            services_.MessageBox(Tr(kNameNotKept).arg(QFileInfo(files.constFirst()).fileName()), Tr(kWarning),
                                 MessageIcon::Error);
            return;
        }
        QDialog::accept();
    }

private:
    PlatformServices& services_;
};

} // namespace

TFileDialog::TFileDialog(Kind kind, PlatformServices& services, QObject* parent)
    : QObject(parent), kind_(kind), services_(services)
{}

QString TFileDialog::KindKey() const
{
    if (!FileKind.isEmpty())
        return FileKind;
    return DefaultExt.isEmpty() ? Filter : DefaultExt;
}

QString TFileDialog::StartFolder() const
{
    if (!FileName.isEmpty() && QFileInfo(FileName).isAbsolute())
        return QFileInfo(FileName).absolutePath();
    return services_.LastFolder(KindKey());
}

QString TFileDialog::ChosenTypeExtension() const
{
    const QStringList types = Filter.split(QStringLiteral(";;"));
    if (FilterIndex < 1 || FilterIndex > types.size())
        return DefaultExt;
    // As Qt reads a type: its patterns in the parentheses at its end, or the
    // whole entry where it has none.
    const QString type = types.at(FilterIndex - 1).trimmed();
    static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)$"));
    const QRegularExpressionMatch found = patterns.match(type);
    const QStringList names = (found.hasMatch() ? found.captured(1) : type).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    static const QRegularExpression oneExtension(QStringLiteral("^\\*\\.([^*?\\[\\].]+)$"));
    const QRegularExpressionMatch extension =
        names.size() == 1 ? oneExtension.match(names.constFirst()) : QRegularExpressionMatch();
    return extension.hasMatch() ? extension.captured(1) : DefaultExt;
}

void TFileDialog::RememberFolder() const
{
    if (!FileName.isEmpty())
        services_.RememberFolder(KindKey(), QFileInfo(FileName).absolutePath());
}

bool TFileDialog::Execute(QWidget* owner)
{
    for (;;) {
        const QString before = FileName;
        if (!Choose(owner))
            return false;
        if (kind_ != Kind::Save || !OverwritePrompt || services_.ConfirmReplaceFile(FileName)) {
            RememberFolder();
            return true;
        }
        // A scripted choice is not asked again; the real dialog is, with the
        // name the user gave, as a desktop's dialog does after a "no".
        if (services_.FileDialogShow()) {
            FileName = before;
            return false;
        }
    }
}

bool TFileDialog::Choose(QWidget* owner)
{
    if (const FileDialogHandler show = services_.FileDialogShow())
        return show(*this);
    return ShowDialog(owner);
}

bool TFileDialog::ShowDialog(QWidget* owner)
{
    ByteExactFileDialog dialog(services_, owner, Title);
    dialog.setAcceptMode(kind_ == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(kind_ == Kind::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt's own dialog reports every change of file type, which the type-change
    // rule of the export dialog depends on; desktop portals do not.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The question is ours, asked after the choice (Execute).
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilter(Filter);
    dialog.setDefaultSuffix(ChosenTypeExtension());
    const QStringList filters = dialog.nameFilters();
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(FilterIndex - 1));
    // In the form Qt shows names in: the bytes that are no UTF-8 as U+FFFD,
    // which the choice takes back to the file's own.
    if (const QString folder = StartFolder(); !folder.isEmpty())
        dialog.setDirectory(QFile::decodeName(FileNameBytes(folder)));
    if (!FileName.isEmpty())
        dialog.selectFile(QFile::decodeName(FileNameBytes(QFileInfo(FileName).fileName())));
    connect(&dialog, &QFileDialog::filterSelected, this, [this, filters, &dialog](const QString& filter) {
        FilterIndex = static_cast<int>(filters.indexOf(filter)) + 1;
        // Qt's dialog keeps one default suffix whatever the type: a name typed
        // without an extension would get the first type's.
        dialog.setDefaultSuffix(ChosenTypeExtension());
        if (OnTypeChange)
            OnTypeChange();
    });
    connect(&dialog, &QFileDialog::currentChanged, this, [this](const QString& path) {
        FileName = path;
        if (OnSelectionChange)
            OnSelectionChange();
    });
    const QString before = FileName;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        FileName = before;
        return false;
    }
    FileName = dialog.Chosen ? *dialog.Chosen : dialog.selectedFiles().constFirst();
    // Desktop dialogs do not all honour the default suffix.
    if (const QString extension = ChosenTypeExtension();
        kind_ == Kind::Save && !extension.isEmpty() && QFileInfo(FileName).suffix().isEmpty())
        FileName += QLatin1Char('.') + extension;
    return true;
}
