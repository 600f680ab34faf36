// History memos bound to ANTE.DB and TTT.DB, with the illness, surgical and treatment pickers.
#include "HistoryPanel.h"

#include "WordPicker.h"
#include "gui/FieldBinding.h"
#include "notes/WordLists.h"
#include "patients/PracticeTables.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace praxo::notes::ui {

// Builds the memo but binds no field to it; callers add the FieldBinding themselves, as the
// constructor below does for all four memos.
QPlainTextEdit *makeNotesMemo(const QString &objectName, const QString &accessibleName, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(objectName);
    memo->setAccessibleName(accessibleName);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on instead of typing a tab character, so the keyboard can leave the
    // memo.
    memo->setTabChangesFocus(true);
    return memo;
}

namespace {

// Puts the memo and its picker side by side at a 3 to 2 stretch; with a null picker, as on the
// allergies page, the memo fills the page alone.
QWidget *memoWithPicker(QPlainTextEdit *memo, WordPicker *picker, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    // Both widgets are reparented to the page, so they go wherever the page goes once it is added
    // to a tab or group.
    memo->setParent(page);
    layout->addWidget(memo, 3);
    if (picker) {
        picker->setParent(page);
        layout->addWidget(picker, 2);
    }
    return page;
}

} // namespace

HistoryPanel::HistoryPanel(patients::PracticeTables &tables, platform::Prompter &prompter,
                           const platform::Clock &clock, QWidget *parent)
    : QWidget(parent)
{
    // MOTSMED.DB feeds the illness and surgical pickers, and Praxo.DB the treatment picker.
    data::Table &ante = tables.ante();
    data::Table &ttt = tables.ttt();
    data::Table &words = tables.table(QStringLiteral("MOTSMED.DB"));
    data::Table &drugs = tables.table(QStringLiteral("Praxo.DB"));

    m_med = makeNotesMemo(QStringLiteral("med"), QStringLiteral("Antécédents médicaux"), this);
    m_chir = makeNotesMemo(QStringLiteral("chir"), QStringLiteral("Antécédents chirurgicaux"), this);
    m_allergie = makeNotesMemo(QStringLiteral("allergie"), QStringLiteral("Allergies médicamenteuses"), this);
    m_gen = makeNotesMemo(QStringLiteral("gen"), QStringLiteral("Traitements Médicaux"), this);
    // Three memos write to ANTE.DB and the treatment memo to TTT.DB; the binding objects are not
    // kept by the panel.
    new gui::FieldBinding(ante, QStringLiteral("Antécédents médicaux"), m_med);
    new gui::FieldBinding(ante, QStringLiteral("Antécédents chirugicaux"), m_chir);
    new gui::FieldBinding(ante, QStringLiteral("Allergies médicamenteuses"), m_allergie);
    new gui::FieldBinding(ttt, QStringLiteral("Traitement général"), m_gen);

    m_illness = new WordPicker(Picker::IllnessHistory, words, prompter, this);
    m_surgical = new WordPicker(Picker::SurgicalHistory, words, prompter, this);
    m_treatment = new WordPicker(Picker::GeneralTreatment, drugs, prompter, this);
    // Each handler captures its own Picker value, so one loop serves all three pickers. The
    // tables, prompter and clock are captured by reference and must outlive the pickers.
    for (WordPicker *picker : {m_illness, m_surgical, m_treatment}) {
        const Picker which = picker->picker();
        picker->setWordHandler([&tables, &prompter, &clock, which](const QString &word) {
            addPickedWord(tables, which, word, prompter, clock);
        });
    }

    // The "&A" makes Alt+A a shortcut to the group.
    m_historyGroup = new QGroupBox(QStringLiteral("&Antécédents"), this);
    m_historyGroup->setObjectName(QStringLiteral("Antecedents"));
    m_pages = new QTabWidget(m_historyGroup);
    m_pages->setObjectName(QStringLiteral("PageAntecedents"));
    m_pages->addTab(memoWithPicker(m_med, m_illness, m_pages), QStringLiteral("&Médicaux"));
    m_pages->addTab(memoWithPicker(m_chir, m_surgical, m_pages), QStringLiteral("&Chirurgicaux"));
    // The allergies page has no word list to pick from.
    m_pages->addTab(memoWithPicker(m_allergie, nullptr, m_pages), QStringLiteral("&Allergies Méd."));
    auto *historyLayout = new QVBoxLayout(m_historyGroup);
    historyLayout->setContentsMargins(4, 4, 4, 4);
    historyLayout->addWidget(m_pages);

    m_treatmentGroup = new QGroupBox(QStringLiteral("Traitements Médicaux"), this);
    m_treatmentGroup->setObjectName(QStringLiteral("TraitementsMedicaux"));
    auto *treatmentLayout = new QVBoxLayout(m_treatmentGroup);
    treatmentLayout->setContentsMargins(4, 4, 4, 4);
    treatmentLayout->addWidget(memoWithPicker(m_gen, m_treatment, m_treatmentGroup));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Equal stretch gives the history pages and the treatment group the same share of the height.
    layout->addWidget(m_historyGroup, 1);
    layout->addWidget(m_treatmentGroup, 1);
}

// All three pickers send the focus to the same widget after a pick.
void HistoryPanel::setTabControl(QWidget *tabControl)
{
    for (WordPicker *picker : {m_illness, m_surgical, m_treatment})
        picker->setFocusTarget(tabControl);
}

} // namespace praxo::notes::ui
