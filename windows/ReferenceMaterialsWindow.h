#pragma once
// "Эталоны" / "Reference materials": the laboratory's reference materials of
// certified thermal conductivity that its meters are checked on, each with
// its certified value λ, expanded uncertainty U (k = 2), certificate and last
// valid day. A material is added under a new name, changed under its own
// (the name is its key); each change is written with its history entry, and
// a material that cannot be one is refused before anything is written, the
// box naming the field. Numbers are typed with a comma or a point.

#include "journal/JournalChanges.h"
#include "journal/JournalLaboratory.h"
#include "journal/JournalRights.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class Journal;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class PlatformServices;
class TReferenceMaterialsWindow : public QDialog {
    Q_OBJECT
public:
    // The journal is the journal window's, which outlives this window (its
    // child); `changes` (may be none) hears each change made here.
    TReferenceMaterialsWindow(PlatformServices& services, Journal& journal, JournalChanges* changes,
                              QWidget* parent = nullptr);

    QTableWidget* Table;
    QLineEdit* NameEdit;
    QLineEdit* ValueEdit;
    QLineEdit* UncertaintyEdit;
    QLineEdit* CertificateEdit;
    // The certificate's last valid day, where the box is ticked.
    QCheckBox* ValidUntilGiven;
    QDateEdit* ValidUntilEdit;
    // "Добавить" for a new name, "Сохранить изменения" for a known one.
    QPushButton* SaveButton;
    QPushButton* CloseButton;
    // What the last change did.
    QLabel* StatusLabel;

    const std::vector<ReferenceMaterial>& Materials() const { return materials_; }
    // The form's material written: added or changed; false (and a box saying
    // why) where it was refused.
    bool SaveClick();
    // The form shows the material of that row.
    void ShowRow(int row);
    // The materials read again.
    void Fill();

private:
    PlatformServices& services_;
    void ShowSaveText();
    ReferenceMaterial FormMaterial() const;

    Journal& journal_;
    QPointer<JournalChanges> changes_;
    std::vector<ReferenceMaterial> materials_;
    JournalPermission may_;
};
