// The header editor, the margins dialog and the printer setup: what they show, what closing them writes.
#include "Fakes.h"

#include "platform/ScriptedPrompter.h"
#include "prescriptions/ui/Choosers.h"
#include "prescriptions/ui/PrintOutput.h"
#include "prescriptions/ui/PrinterSetupDialog.h"
#include "prescriptions/ui/TMarges.h"
#include "prescriptions/ui/Tordonnance.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTimer>

using namespace praxo;
using namespace praxo::prescriptions;
using namespace praxo::prescriptions::ui;
using namespace Qt::StringLiterals;

// Drives the margins dialog TMarges, the header editor Tordonnance and PrinterSetupDialog with a
// scripted prompter and a scripted font picker. It checks their widgets, the values handed back
// through the caller's settings struct, and what is written to an INI file in a temporary home.
// Modal runs go through whenShown, which must be called before editMargins or editHeader so its
// steps run inside the dialog's event loop and end by closing it. Afterwards, storedValue reopens
// the file to read one key under the Praxo 32 group. The metatype declaration lets MarginSettings
// be a test data column.
Q_DECLARE_METATYPE(praxo::shell::MarginSettings)

namespace {

// Records the font the dialog offers, and returns the scripted answer. A nullopt answer acts as a
// cancelled picker.
class ScriptedFontPicker final : public FontPicker
{
public:
    std::optional<QFont> answer;
    QFont shown;
    std::optional<QFont> pickFont(const QFont &initial, QWidget *) override
    {
        shown = initial;
        return answer;
    }
};

// Runs the steps once the modal dialog is showing.
template <typename Steps> void whenShown(QDialog &dialog, Steps steps)
{
    // The zero-delay timer fires only once the event loop runs, which is inside the modal dialog.
    // The dialog is the timer's context, so the steps are dropped if the dialog is gone. The steps
    // are copied in, but whatever they capture by reference must outlive the dialog run.
    QTimer::singleShot(0, &dialog, [&dialog, steps] {
        QVERIFY(dialog.isVisible());
        steps();
    });
}

QString storedValue(const QString &file, const QString &key)
{
    // Opens the file anew each time, so the check sees what is in the file and not the test's own
    // QSettings object.
    QSettings s(file, QSettings::IniFormat);
    return s.value(u"Praxo 32/"_s + key).toString();
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void margins_barsAndRanges();
    void margins_keySteps_data();
    void margins_keySteps();
    void margins_valueBesideEachBar_data();
    void margins_valueBesideEachBar();
    void margins_closing_data();
    void margins_closing();
    void header_showsAndWritesTheValues();
    void header_closeBoxWritesToo();
    void header_unknownAgaIsKept();
    void header_previewRefreshedOnActivation();
    void header_fontButtonsChangeOnlyThePreview();
    void header_numbersWarnedWhenMistypedButKept();
    void printerSetup_pdfFolder();
};

void TestDialogs::margins_barsAndRanges()
{
    platform::ScriptedPrompter prompter;
    TMarges dialog(prompter);
    QCOMPARE(dialog.windowTitle(), u"Marges (mm)"_s);
    // Each entry lists the bar, the text of its buddy label, its range and its tick interval. The
    // three margins share 0 to 600.
    const QList<std::tuple<TMarges::Bar, QString, int, int, int>> bars = {
        {TMarges::MargeGauche, u"&Marge Gauche"_s, 0, 600, 50},
        {TMarges::MargeDroite, u"&Marge Droite"_s, 0, 600, 50},
        {TMarges::MargeBas, u"&Marge Inférieure"_s, 0, 600, 50},
        {TMarges::Espacement, u"&Espacement des caractères"_s, 100, 500, 25},
        {TMarges::Intervalle, u"&Interligne"_s, 100, 200, 10},
    };
    for (const auto &[which, label, min, max, ticks] : bars) {
        QSlider *bar = dialog.bar(which);
        QCOMPARE(bar->minimum(), min);
        QCOMPARE(bar->maximum(), max);
        QCOMPARE(bar->tickInterval(), ticks);
        bool labelled = false;
        for (const QLabel *l : dialog.findChildren<QLabel *>())
            labelled |= l->buddy() == bar && l->text() == label;
        QVERIFY2(labelled, qPrintable(label));
    }
}

void TestDialogs::margins_keySteps_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("arrow");
    QTest::addColumn<int>("page");
    QTest::newRow("left margin") << int(TMarges::MargeGauche) << 50 << 50;
    QTest::newRow("bottom margin") << int(TMarges::MargeBas) << 50 << 50;
    QTest::newRow("spacing") << int(TMarges::Espacement) << 1 << 2;
    QTest::newRow("line spacing") << int(TMarges::Intervalle) << 1 << 2;
}

void TestDialogs::margins_keySteps()
{
    QFETCH(int, bar);
    QFETCH(int, arrow);
    QFETCH(int, page);
    platform::ScriptedPrompter prompter;
    TMarges dialog(prompter);
    // Loads mid-range values so that neither step can stop at a bound. For example, the line
    // spacing bar starts at 150 within 100 to 200.
    dialog.loadValues({300, 300, 300, 150, 150});
    QSlider *slider = dialog.bar(TMarges::Bar(bar));
    const int start = slider->value();
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(slider->value(), start + arrow);
    QTest::keyClick(slider, Qt::Key_Left);
    // Left undoes the Right first, so PageUp starts from the opening value. Only the size of the
    // page step is checked, not its direction.
    QTest::keyClick(slider, Qt::Key_PageUp);
    QCOMPARE(qAbs(slider->value() - start), page);
}

void TestDialogs::margins_valueBesideEachBar_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("afterRightArrow");
    // The margins in millimetres on the sheet (300 dots an inch; the foot margin counts four dots a step).
    QTest::newRow("left margin") << int(TMarges::MargeGauche) << 150 << u"12,7 mm"_s << u"16,9 mm"_s;
    QTest::newRow("right margin at 0") << int(TMarges::MargeDroite) << 0 << u"0,0 mm"_s << u"4,2 mm"_s;
    QTest::newRow("bottom margin") << int(TMarges::MargeBas) << 50 << u"16,9 mm"_s << u"33,9 mm"_s;
    QTest::newRow("spacing") << int(TMarges::Espacement) << 125 << u"125 %"_s << u"126 %"_s;
    QTest::newRow("line spacing") << int(TMarges::Intervalle) << 100 << u"100 %"_s << u"101 %"_s;
}

void TestDialogs::margins_valueBesideEachBar()
{
    QFETCH(int, bar);
    QFETCH(int, value);
    QFETCH(QString, shown);
    QFETCH(QString, afterRightArrow);
    platform::ScriptedPrompter prompter;
    TMarges dialog(prompter);
    shell::MarginSettings values;
    // Picks the struct field matching the bar index. This only works while the order of the array
    // matches the enum's order.
    values.*std::array{&shell::MarginSettings::gauche, &shell::MarginSettings::droite,
                       &shell::MarginSettings::bas, &shell::MarginSettings::espacement,
                       &shell::MarginSettings::intervalle}[std::size_t(bar)] = value;
    dialog.loadValues(values);
    QLabel *label = dialog.valueLabel(TMarges::Bar(bar));
    QVERIFY(label);
    QCOMPARE(label->text(), shown);
    QTest::keyClick(dialog.bar(TMarges::Bar(bar)), Qt::Key_Right);
    QCOMPARE(label->text(), afterRightArrow);
}

void TestDialogs::margins_closing_data()
{
    QTest::addColumn<shell::MarginSettings>("stored");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<shell::MarginSettings>("after");
    // The fields are gauche, droite, bas, espacement and intervalle. The value 700 is above the
    // margin range of 600, and 1 is below the spacing minimum of 100.
    const shell::MarginSettings odd{700, 150, 50, 1, 100};
    QTest::newRow("close box keeps the opening values") << odd << false << odd;
    // OK keeps the values of the bars. Gauche 700 is clamped to 600, espacement 1 is raised to
    // 100, and droite is 300 because the steps set that bar.
    QTest::newRow("OK takes the bars, clamped")
        << odd << true << shell::MarginSettings{600, 300, 50, 100, 100};
    QTest::newRow("close box, defaults") << shell::MarginSettings{} << false << shell::MarginSettings{};
    QTest::newRow("OK, defaults") << shell::MarginSettings{} << true
                                  << shell::MarginSettings{150, 300, 50, 100, 100};
}

void TestDialogs::margins_closing()
{
    QFETCH(shell::MarginSettings, stored);
    QFETCH(bool, ok);
    QFETCH(shell::MarginSettings, after);
    test::TemporaryHome home;
    const QString file = home.path() + u"/praxo.ini"_s;
    QSettings settings(file, QSettings::IniFormat);
    platform::ScriptedPrompter prompter;
    TMarges dialog(prompter);
    shell::MarginSettings current = stored;

    // The bars must already show the stored values, clamped into their ranges, when the dialog
    // appears.
    whenShown(dialog, [&] {
        QCOMPARE(dialog.bar(TMarges::Espacement)->value(), qBound(100, stored.espacement, 500));
        QCOMPARE(dialog.bar(TMarges::MargeGauche)->value(), qBound(0, stored.gauche, 600));
        dialog.bar(TMarges::MargeDroite)->setValue(300);
        if (ok)
            dialog.findChild<QPushButton *>(u"OK"_s)->click();
        else
            dialog.close();
    });
    // Blocks until the steps close the dialog. On either way of closing, the struct and the file
    // must hold the same values, and no question may be asked.
    dialog.editMargins(current, settings);

    QCOMPARE(current.gauche, after.gauche);
    QCOMPARE(current.droite, after.droite);
    QCOMPARE(current.bas, after.bas);
    QCOMPARE(current.espacement, after.espacement);
    QCOMPARE(current.intervalle, after.intervalle);
    QCOMPARE(storedValue(file, u"Marge Gauche"_s), QString::number(after.gauche));
    QCOMPARE(storedValue(file, u"Marge Droite"_s), QString::number(after.droite));
    QCOMPARE(storedValue(file, u"Marge Bas"_s), QString::number(after.bas));
    QCOMPARE(storedValue(file, u"Espacement"_s), QString::number(after.espacement));
    QCOMPARE(storedValue(file, u"Intervalle"_s), QString::number(after.intervalle));
    QVERIFY(prompter.asked().isEmpty());
}

void TestDialogs::header_showsAndWritesTheValues()
{
    test::TemporaryHome home;
    const QString file = home.path() + u"/praxo.ini"_s;
    QSettings settings(file, QSettings::IniFormat);
    platform::ScriptedPrompter prompter;
    ScriptedFontPicker fonts;
    Tordonnance dialog(prompter, fonts);
    QCOMPARE(dialog.windowTitle(), u"EnTête Ordonnance"_s);
    shell::HeaderSettings current;
    current.ville = u"69000 LYON"_s;

    // The lineEdit indexes used here are 0 for the identifier, 5 for the town, 6 for the residence
    // and 7 for the telephone.
    whenShown(dialog, [&] {
        QCOMPARE(dialog.lineEdit(0)->text(), current.identifiant);
        QCOMPARE(dialog.lineEdit(5)->text(), u"69000 LYON"_s);
        // The first radio button, the Oui button, is checked for a default header.
        QVERIFY(dialog.findChild<QRadioButton *>()->isChecked()); // "Oui"
        dialog.lineEdit(0)->setText(u"Docteur Anne ÉTIENNE"_s);
        dialog.lineEdit(6)->clear();
        for (QRadioButton *r : dialog.findChildren<QRadioButton *>())
            if (r->text() == u"Non"_s)
                r->click();
        dialog.accept();
    });
    dialog.editHeader(current, settings);

    QCOMPARE(current.identifiant, u"Docteur Anne ÉTIENNE"_s);
    QCOMPARE(current.residence, QString());
    // Choosing Non stores aga 1, while a default header closed with Oui stores 0, as the next test
    // shows.
    QCOMPARE(current.aga, 1);
    QCOMPARE(storedValue(file, u"Identifiant"_s), u"Docteur Anne ÉTIENNE"_s);
    QCOMPARE(storedValue(file, u"Ville"_s), u"69000 LYON"_s);
    QCOMPARE(storedValue(file, u"Résidence"_s), QString());
    QCOMPARE(storedValue(file, u"Aga"_s), u"1"_s);
    QCOMPARE(storedValue(file, u"Téléphone"_s), current.telephone);
}

void TestDialogs::header_closeBoxWritesToo()
{
    test::TemporaryHome home;
    const QString file = home.path() + u"/praxo.ini"_s;
    QSettings settings(file, QSettings::IniFormat);
    platform::ScriptedPrompter prompter;
    ScriptedFontPicker fonts;
    Tordonnance dialog(prompter, fonts);
    shell::HeaderSettings current;
    whenShown(dialog, [&] {
        dialog.lineEdit(7)->setText(u"Tél: 04 78 00 00 00"_s);
        dialog.close();
    });
    dialog.editHeader(current, settings);
    QCOMPARE(current.telephone, u"Tél: 04 78 00 00 00"_s);
    QCOMPARE(storedValue(file, u"Téléphone"_s), u"Tél: 04 78 00 00 00"_s);
    // Closing with the close box still writes the edited texts and the aga value.
    QCOMPARE(storedValue(file, u"Aga"_s), u"0"_s);
}

void TestDialogs::header_unknownAgaIsKept()
{
    test::TemporaryHome home;
    QSettings settings(home.path() + u"/praxo.ini"_s, QSettings::IniFormat);
    platform::ScriptedPrompter prompter;
    ScriptedFontPicker fonts;
    Tordonnance dialog(prompter, fonts);
    shell::HeaderSettings current;
    current.aga = 5;
    // An aga value that matches no button leaves every button unchecked, and closing writes the
    // value back unchanged.
    whenShown(dialog, [&] {
        for (QRadioButton *r : dialog.findChildren<QRadioButton *>())
            QVERIFY(!r->isChecked());
        dialog.close();
    });
    dialog.editHeader(current, settings);
    QCOMPARE(current.aga, 5);
    QCOMPARE(storedValue(home.path() + u"/praxo.ini"_s, u"Aga"_s), u"5"_s);
}

void TestDialogs::header_previewRefreshedOnActivation()
{
    platform::ScriptedPrompter prompter;
    ScriptedFontPicker fonts;
    Tordonnance dialog(prompter, fonts);
    dialog.loadValues(shell::HeaderSettings());
    // The preview does not follow typing. It is rebuilt only when the dialog is activated, which
    // sending WindowActivate here imitates.
    dialog.refreshPreview();
    QCOMPARE(dialog.previewLabel(0)->text(), shell::HeaderSettings().identifiant);
    dialog.lineEdit(0)->setText(u"Docteur MARTIN"_s);
    QCOMPARE(dialog.previewLabel(0)->text(), shell::HeaderSettings().identifiant); // not while typing
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&dialog, &activate);
    QCOMPARE(dialog.previewLabel(0)->text(), u"Docteur MARTIN"_s);
    // The right column: town, address, telephone, then the date label.
    const QStringList labels = [&] {
        QStringList out;
        // The preview labels are found by their parent widget's object name.
        for (const QLabel *l : dialog.findChildren<QLabel *>())
            if (l->parentWidget()->objectName() == u"apercu"_s)
                out << l->text();
        return out;
    }();
    QVERIFY(labels.contains(u"           Le:"_s));
}

void TestDialogs::header_fontButtonsChangeOnlyThePreview()
{
    test::TemporaryHome home;
    QSettings settings(home.path() + u"/praxo.ini"_s, QSettings::IniFormat);
    platform::ScriptedPrompter prompter;
    ScriptedFontPicker fonts;
    Tordonnance dialog(prompter, fonts);
    QCOMPARE(dialog.fontButton(2)->text(), u"F.."_s);

    const QFont before = dialog.previewLabel(2)->font();
    fonts.answer = std::nullopt; // cancelled
    dialog.fontButton(2)->click();
    // The picker is offered the current preview font, and cancelling leaves that font in place.
    QCOMPARE(fonts.shown, before);
    QCOMPARE(dialog.previewLabel(2)->font(), before);

    QFont chosen(u"Liberation Sans"_s, 20);
    fonts.answer = chosen;
    dialog.fontButton(2)->click();
    QCOMPARE(dialog.previewLabel(2)->font(), chosen);

    // Reopening reloads the texts but keeps the preview fonts.
    shell::HeaderSettings current;
    whenShown(dialog, [&] { dialog.close(); });
    // Opening the editor again reloads the header texts but must not reset the chosen preview
    // font.
    dialog.editHeader(current, settings);
    QCOMPARE(dialog.previewLabel(2)->font(), chosen);
    QSettings reread(home.path() + u"/praxo.ini"_s, QSettings::IniFormat);
    // No key containing Police may be written, since font choices affect only the preview.
    for (const QString &key : reread.allKeys())
        QVERIFY2(!key.contains(u"Police"_s), qPrintable(key));
}

void TestDialogs::printerSetup_pdfFolder()
{
    test::TemporaryHome home;
    const QString file = home.path() + u"/praxo.ini"_s;
    QSettings settings(file, QSettings::IniFormat);
    platform::ScriptedPrompter prompter;
    PrintOutput output(settings);
    PrinterSetupDialog dialog(output, prompter);
    QCOMPARE(dialog.windowTitle(), u"Configurer l'imprimante"_s);

    dialog.pdfChoice()->setChecked(true);
    dialog.pdfFolder()->setText(home.path() + u"/absent"_s);
    // A folder that does not exist is refused with one notice, and the stored folder stays empty.
    QVERIFY(!dialog.apply());
    QCOMPARE(prompter.notices(), QStringList{u"Choisissez un dossier existant pour les fichiers PDF."_s});
    QCOMPARE(output.pdfFolder(), QString());

    QDir().mkpath(home.path() + u"/copies"_s);
    dialog.pdfFolder()->setText(home.path() + u"/copies/"_s);
    QVERIFY(dialog.apply());
    // The trailing slash is removed before the folder is stored and saved under Impression/Dossier
    // PDF.
    QCOMPARE(output.pdfFolder(), home.path() + u"/copies"_s);
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(u"Impression/Dossier PDF"_s).toString(),
             home.path() + u"/copies"_s);
    QCOMPARE(PrintOutput(settings).pdfFolder(), home.path() + u"/copies"_s); // read back at the next start

    dialog.printerChoice()->setChecked(true);
    // Choosing the printer clears the PDF folder, both in memory and in the file.
    QVERIFY(dialog.apply());
    QCOMPARE(output.pdfFolder(), QString());
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(u"Impression/Dossier PDF"_s).toString(), QString());
}

void TestDialogs::header_numbersWarnedWhenMistypedButKept()
{
    test::TemporaryHome home;
    const QString file = home.path() + u"/praxo.ini"_s;
    QSettings settings(file, QSettings::IniFormat);
    platform::ScriptedPrompter prompter;
    ScriptedFontPicker fonts;
    Tordonnance dialog(prompter, fonts);
    shell::HeaderSettings current;

    whenShown(dialog, [&] {
        QCOMPARE(dialog.rppsEdit()->text(), current.rpps);
        QCOMPARE(dialog.assuranceMaladieEdit()->text(), current.assuranceMaladie);
        // Each box has its label as buddy, so Alt and the letter reach it.
        for (QLineEdit *edit : {dialog.rppsEdit(), dialog.assuranceMaladieEdit(), dialog.emailEdit()}) {
            bool labelled = false;
            for (const QLabel *label : dialog.findChildren<QLabel *>())
                labelled = labelled || label->buddy() == edit;
            // A box passes if some label has it as its buddy; the labels' texts are not checked
            // here.
            QVERIFY2(labelled, qPrintable(edit->objectName()));
        }

        // Two digits swapped: warned when the doctor leaves the box, once, and the number kept.
        // (Return would press OK: leaving the box is told as the box tells it.)
        dialog.rppsEdit()->clear();
        QTest::keyClicks(dialog.rppsEdit(), u"10003465786"_s);
        Q_EMIT dialog.rppsEdit()->editingFinished();
        // The second editingFinished must not raise a second notice for the same text.
        Q_EMIT dialog.rppsEdit()->editingFinished();
        QCOMPARE(prompter.notices().size(), 1);
        QVERIFY2(prompter.notices().first().contains(u"clé de contrôle fausse"_s),
                 qPrintable(prompter.notices().first()));
        // The notice is shown with the warning icon.
        QCOMPARE(prompter.asked().first().icon, platform::Icon::Warning);

        // A right number says nothing; a wrong length does.
        dialog.assuranceMaladieEdit()->setText(u"751234568"_s);
        Q_EMIT dialog.assuranceMaladieEdit()->editingFinished();
        // A correct 9-digit number adds no notice. The 8-digit one that follows adds one that
        // mentions the length.
        QCOMPARE(prompter.notices().size(), 1);
        dialog.assuranceMaladieEdit()->setText(u"75123456"_s);
        Q_EMIT dialog.assuranceMaladieEdit()->editingFinished();
        QCOMPARE(prompter.notices().size(), 2);
        QVERIFY2(prompter.notices().last().contains(u"9 chiffres"_s), qPrintable(prompter.notices().last()));

        dialog.emailEdit()->setText(u"cabinet@exemple.fr"_s);
        dialog.accept();
    });
    // The mistyped numbers are warned about but kept, and are saved as typed along with the email.
    QVERIFY(dialog.editHeader(current, settings));

    QCOMPARE(current.rpps, u"10003465786"_s);
    QCOMPARE(current.assuranceMaladie, u"75123456"_s);
    QCOMPARE(current.email, u"cabinet@exemple.fr"_s);
    QCOMPARE(storedValue(file, u"N° RPPS"_s), u"10003465786"_s);
    QCOMPARE(storedValue(file, u"N° Assurance Maladie"_s), u"75123456"_s);
    QCOMPARE(storedValue(file, u"Email En-Tête"_s), u"cabinet@exemple.fr"_s);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
