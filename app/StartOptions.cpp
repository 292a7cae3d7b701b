/*
 * Reads the command line before any window exists. StartOptionAnswer answers help or version only
 * when that option is the sole argument. ProjectArguments strips a single leading "--" and passes
 * the rest on as the words of a file name.
 */
#include "app/StartOptions.h"

#include "VersionInfo.h"

namespace {
// Printed in Russian, the language every run starts in, then in English for a
// terminal that cannot show it.
const char* const kUsage =
    "Использование: tlm [ФАЙЛ.tl]\n"
    "Программа прибора ТЛМ-1.1: архив измерений по USB, проекты, Excel, печать.\n"
    "  ФАЙЛ.tl        открыть файл проекта при запуске (все слова — одно имя)\n"
    "  -h, --help     эта справка\n"
    "  -V, --version  версия программы\n"
    "  --             дальше только имя файла\n"
    "Справка программы: F1 или \"Помощь\" -> \"Справка\". Без окон: tlm-cli (man tlm-cli).\n"
    "\n"
    "Usage: tlm [FILE.tl]\n"
    "The TLM-1.1 meter's program: the archive over USB, projects, Excel, printing.\n"
    "  FILE.tl        open a project file at start (all words are one name)\n"
    "  -h, --help     this help\n"
    "  -V, --version  the program's version\n"
    "  --             only the file name follows\n"
    "The program's help: F1 or \"Help\" -> \"Information\". Without windows: tlm-cli (man tlm-cli).\n";
} // namespace

std::optional<QString> StartOptionAnswer(const QStringList& arguments)
{
    // Any other count, such as "--help x" or no arguments at all, is left for the window, which
    // takes the words as a file name.
    if (arguments.size() != 1)
        return std::nullopt;
    const QString& word = arguments.constFirst();
    if (word == QLatin1String("--help") || word == QLatin1String("-h"))
        return QString::fromUtf8(kUsage);
    // The answer is "tlm ", then the product version, then a line break.
    if (word == QLatin1String("--version") || word == QLatin1String("-V"))
        return QStringLiteral("tlm %1\n").arg(QLatin1String(version_info::kProductVersion));
    return std::nullopt;
}

QStringList ProjectArguments(const QStringList& arguments)
{
    // Only the first "--" is dropped: "-- --help" leaves "--help" as the file name.
    if (!arguments.isEmpty() && arguments.constFirst() == QLatin1String("--"))
        return arguments.mid(1);
    return arguments;
}
