// The results and measures tab.
#include "ResultsPage.h"

#include "followup/FollowupTables.h"
#include "followup/Pregnancy.h"
#include "followup/ResultSeries.h"
#include "gui/FieldBinding.h"
#include "gui/TEnterEdit.h"
#include "gui/WidgetHelpers.h"
#include "notes/NoteMemo.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace praxo::followup::ui {

namespace {

// Each picture button of this tab is made through this one helper, so every one gets clickFocus
// set alongside its name, hint and standard picture.
QToolButton *pictureButton(QWidget *parent, const QString &name, const QString &hint,
                           QStyle::StandardPixmap picture)
{
    return gui::pictureButton(parent, name, hint, picture, {.clickFocus = true});
}

// The memo fills its group box alone, and its accessible name is the box's title without the
// mnemonic marker: "&Poids" gives "Poids". Tab leaves the memo instead of typing a tab, so
// keyboard users can move on from the memo to the next control.
QPlainTextEdit *memoIn(QGroupBox *box, const QString &name)
{
    auto *memo = new QPlainTextEdit(box);
    memo->setObjectName(name);
    memo->setAccessibleName(QString(box->title()).remove(u'&'));
    memo->setTabChangesFocus(true);
    (new QVBoxLayout(box))->addWidget(memo);
    return memo;
}

// Holds a value worked out from the stored pregnancy start: refreshPregnancy writes it,
// endFollowUp empties it, and the doctor never types into it.
QLineEdit *shownBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

} // namespace

// Each memo is bound to its field through a FieldBinding, results to the ante table and weight and
// height to the stat table; the tab's own object name is set before any child is made.
ResultsPage::ResultsPage(patients::PracticeTables &tables, platform::Prompter &prompter,
                         const platform::Clock &clock, QWidget *parent)
    : QWidget(parent), m_tables(tables), m_prompter(prompter), m_clock(clock)
{
    setObjectName(QStringLiteral("bilans"));

    auto *resultsBox = new QGroupBox(QStringLiteral("Résultats bilans"), this);
    m_bilans = memoIn(resultsBox, QStringLiteral("Bilanssanguins"));
    new gui::FieldBinding(tables.ante(), fields::Bilans, m_bilans);
    // Mouse events on a QPlainTextEdit arrive at its viewport, not at the memo itself, so the
    // filter watches the viewport.
    m_bilans->viewport()->installEventFilter(this);

    auto *weightBox = new QGroupBox(QStringLiteral("&Poids"), this);
    m_poids = memoIn(weightBox, QStringLiteral("poids1"));
    new gui::FieldBinding(tables.stat(), fields::Poids, m_poids);
    auto *heightBox = new QGroupBox(QStringLiteral("&Taille"), this);
    m_taille = memoIn(heightBox, QStringLiteral("taille1"));
    new gui::FieldBinding(tables.stat(), fields::Taille, m_taille);

    auto *series = new QVBoxLayout;
    series->addWidget(weightBox);
    series->addWidget(heightBox);

    auto *left = new QVBoxLayout;
    left->addWidget(buildParameters());
    left->addWidget(buildPregnancy());
    left->addStretch();

    // Spare width goes two parts to the results memo and one to the weight and height column; the
    // parameters and pregnancy column keeps its natural width.
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(resultsBox, 2);
    layout->addLayout(series, 1);

    // This runs after buildPregnancy has connected dateChanged, and the flag it sets keeps today
    // from being taken as a chosen start date.
    showTodayInPicker();
}

QWidget *ResultsPage::buildParameters()
{
    auto *group = new QGroupBox(QStringLiteral("Paramètres"), this);
    auto *form = new QFormLayout;
    // Each series' one unit beside its box: the unit the laboratories' values are converted to. The units
    // take one width, so the boxes line up.
    const ResultSeriesMap map = ResultSeriesMap::forDisplay(platform::practiceFolder());
    QList<QLabel *> units;
    // A field with no rule gets an empty unit label, which still takes the shared width below.
    auto addRow = [&](gui::TEnterEdit *box, const QString &caption, std::u16string_view field) {
        auto *label = new QLabel(caption, group);
        label->setBuddy(box);
        const SeriesRule *rule = map.ruleForField(toQString(field));
        auto *unit = new QLabel(rule ? rule->unit : QString(), group);
        unit->setObjectName(QStringLiteral("unite") + box->objectName());
        units << unit;
        auto *row = new QHBoxLayout;
        row->addWidget(box, 1);
        row->addWidget(unit);
        form->addRow(label, row);
    };
    // Created in the order of the table, so Enter and the arrows walk the boxes in that order.
    for (std::size_t i = 0; i < resultBoxes.size(); ++i) {
        m_boxes[i] = new gui::TEnterEdit(group);
        m_boxes[i]->setObjectName(toQString(resultBoxes[i].box));
        addRow(m_boxes[i], toQString(resultBoxes[i].label), resultBoxes[i].field);
    }
    m_clearance = new gui::TEnterEdit(group);
    m_clearance->setObjectName(toQString(ClearanceBox));
    addRow(m_clearance, toQString(ClearanceLabel), ClearanceLabel);
    // The widest unit's size hint becomes every unit's minimum: units of 40 and 60 pixels both
    // become 60, so all boxes end at one edge.
    int unitWidth = 0;
    for (QLabel *unit : std::as_const(units))
        unitWidth = qMax(unitWidth, unit->sizeHint().width());
    for (QLabel *unit : std::as_const(units))
        unit->setMinimumWidth(unitWidth);

    m_valider = pictureButton(group, QStringLiteral("IEButton22"), QStringLiteral("Valider"),
                              QStyle::SP_DialogApplyButton);
    // The bool from validate is dropped here; on failure the boxes simply keep their values.
    connect(m_valider, &QToolButton::clicked, this, [this] { validate(); });

    auto *column = new QVBoxLayout(group);
    column->addLayout(form);
    column->addWidget(m_valider, 0, Qt::AlignHCenter);
    return group;
}

QWidget *ResultsPage::buildPregnancy()
{
    m_grossesse = new QGroupBox(QStringLiteral("&Grossesse"), this);
    m_grossesse->setObjectName(QStringLiteral("alertegrossesse"));

    m_picker = new QDateEdit(m_grossesse);
    m_picker->setObjectName(QStringLiteral("DateTimePicker1"));
    m_picker->setCalendarPopup(true);
    m_picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_debut = shownBox(m_grossesse, QStringLiteral("debut"));
    m_semaines = shownBox(m_grossesse, QStringLiteral("semaines"));
    m_terme = shownBox(m_grossesse, QStringLiteral("terme"));
    m_annuler = pictureButton(m_grossesse, QStringLiteral("annuler"),
                              QStringLiteral("Fin du suivi de grossesse"), QStyle::SP_DialogCancelButton);

    auto *grid = new QGridLayout(m_grossesse);
    // The label goes in column 0 and the field in column 1; column 2 is left for the
    // end-of-follow-up button beside the start date.
    const auto addRow = [&](int row, const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, m_grossesse);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
    };
    addRow(0, QStringLiteral("Date:"), m_picker);
    addRow(1, QStringLiteral("&Date de Début"), m_debut);
    grid->addWidget(m_annuler, 1, 2);
    addRow(2, QStringLiteral("Semaines"), m_semaines);
    addRow(3, QStringLiteral("Terme prévu"), m_terme);

    // Typed dates count as they change; in the calendar only the date chosen counts (moving through the
    // months changes the box too, and Escape puts it back: neither is a choice).
    connect(m_picker, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        // Ignores both the page's own reset to today and every change made while the calendar is
        // open.
        if (m_resettingPicker || m_calendarOpen)
            return;
        chooseStart(date);
    });
    QCalendarWidget *calendar = m_picker->calendarWidget();
    // With dateChanged muted while the popup is open, clicked and activated are the only ways a
    // calendar date is taken as the start.
    connect(calendar, &QCalendarWidget::clicked, this, &ResultsPage::chooseStart);
    connect(calendar, &QCalendarWidget::activated, this, &ResultsPage::chooseStart);
    // The popup is the calendar's top-level window; its showing and hiding drive m_calendarOpen in
    // eventFilter.
    m_calendarPopup = calendar->window();
    m_calendarPopup->installEventFilter(this);

    connect(m_annuler, &QToolButton::clicked, this, &ResultsPage::endFollowUp);
    return m_grossesse;
}

bool ResultsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only with an open patient; the queued call runs after the memo has handled the same release.
    if (watched == m_bilans->viewport() && event->type() == QEvent::MouseButtonRelease &&
        m_tables.currentPatient().isOpen()) {
        // After the memo has placed its caret from the click: the heading's caret must not be moved again.
        QMetaObject::invokeMethod(this, &ResultsPage::bilansClicked, Qt::QueuedConnection);
    } else if (watched == m_calendarPopup && event->type() == QEvent::Show) {
        m_calendarOpen = true;
    } else if (watched == m_calendarPopup && event->type() == QEvent::Hide) {
        // Once the popup has put back its own date on closing: the picker is an input tool showing today.
        QTimer::singleShot(0, this, [this] {
            showTodayInPicker();
            m_calendarOpen = false;
        });
    }
    // Every event is passed on, so the memo and the popup still handle what is watched here.
    return QWidget::eventFilter(watched, event);
}

void ResultsPage::bilansClicked()
{
    bool added = false;
    // added becomes true only when askDateHeading reports that a heading was written.
    gui::runGuarded(m_prompter, QStringLiteral("PRAXO 2006"), [this, &added] {
        added = notes::askDateHeading(m_tables.ante(), fields::Bilans, m_prompter, m_clock);
    });
    // As in "Consultation": the doctor goes on typing after the heading.
    if (added) {
        m_bilans->setFocus();
        m_bilans->moveCursor(QTextCursor::End);
        m_bilans->ensureCursorVisible();
    }
}

void ResultsPage::showTodayInPicker()
{
    // The flag brackets setDate so the dateChanged handler sees this change as no choice.
    m_resettingPicker = true;
    m_picker->setDate(m_clock.today());
    m_resettingPicker = false;
}

void ResultsPage::chooseStart(const QDate &date)
{
    // An invalid date is dropped before anything is stored.
    if (!date.isValid())
        return;
    // The shown start, weeks and term are refreshed only when storing the start succeeded.
    if (gui::runGuarded(m_prompter, QStringLiteral("PRAXO 2006"), [&] { setPregnancyStart(m_tables, date); }))
        refreshPregnancy();
}

void ResultsPage::endFollowUp()
{
    // When ending fails, the boxes keep showing the follow-up still stored.
    if (!gui::runGuarded(m_prompter, QStringLiteral("PRAXO 2006"), [this] { endPregnancy(m_tables); }))
        return;
    m_debut->clear();
    m_semaines->clear();
    m_terme->clear();
}

void ResultsPage::refreshPregnancy()
{
    // All three texts come from the stored start and the clock's today, so the weeks move on day
    // by day without a new entry.
    const PregnancyDisplay shown = pregnancyDisplay(storedPregnancyStart(m_tables), m_clock.today());
    m_debut->setText(shown.debut);
    m_semaines->setText(shown.semaines);
    m_terme->setText(shown.terme);
}

void ResultsPage::setPregnancyEnabled(bool enabled)
{
    m_grossesse->setEnabled(enabled);
}

bool ResultsPage::validate()
{
    TypedResults typed;
    // typed.values is filled in the order of the boxes, which is the order of resultBoxes.
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        typed.values[i] = m_boxes[i]->text();
    typed.clearance = m_clearance->text();
    // A value typed in another unit than its series' would sit among the others as if it were one of them.
    const QStringList doubts = unitDoubts(typed, ResultSeriesMap::forDisplay(platform::practiceFolder()));
    // Answering no returns false and leaves every typed value in its box.
    if (!doubts.isEmpty() &&
        !m_prompter.askYesNo(QStringLiteral("Unité des résultats"),
                             doubts.join(u'\n') +
                                 QStringLiteral("\n\nEnregistrer quand même ces valeurs telles quelles ?"),
                             platform::Icon::Warning))
        return false;
    // On failure nothing is recorded, so the typed values stay in their boxes to be validated again.
    if (!gui::runGuarded(m_prompter, QStringLiteral("PRAXO 2006"),
                         [&] { recordResults(m_tables, typed, m_clock); }))
        return false;
    // The boxes are emptied only after recordResults has succeeded.
    for (gui::TEnterEdit *box : m_boxes)
        box->clear();
    m_clearance->clear();
    return true;
}

} // namespace praxo::followup::ui
