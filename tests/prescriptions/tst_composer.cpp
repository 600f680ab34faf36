// The prescription composer: line block, warnings, usual posology, patient notes and the print buttons.
#include "Fakes.h"

#include "platform/ScriptedPrompter.h"
#include "prescriptions/MemoText.h"

#include <QSignalSpy>
#include <QTest>

using namespace praxo;
using namespace praxo::prescriptions;
using Group = ChoiceGroup;
using namespace Qt::StringLiterals;

// Registers Choices with Qt's meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(praxo::prescriptions::Choices)

namespace {

// Item index of a text in a group, so the cases read as the doctor clicks.
std::optional<int> item(Group group, const char *text)
{
    // qFatal ends the program when the text is not in the group, so a misspelled test case stops
    // the run instead of choosing nothing.
    const auto items = choiceGroup(group).items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == QString::fromUtf8(text))
            return int(i);
    qFatal("no item %s", text);
}

// Members are built in declaration order, so the prompter, patient and catalog exist before the
// composer is given references to them.
struct Fixture
{
    platform::ScriptedPrompter prompter;
    test::FakePatient patient;
    test::FakeCatalog catalog;
    Composer composer{prompter, patient, catalog};

    // Choosing by visible text instead of by index keeps the cases valid if a group's items are
    // reordered.
    void choose(Group group, const char *text) { composer.setChoice(group, item(group, text)); }
};

} // namespace

class TestComposer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void memoLines_data();
    void memoLines();
    void lineBlock_data();
    void lineBlock();
    void validation_writesNotesAndResets();
    void renewalMention_replacedByEveryValidation();
    void failedNotesWrite_stopsComposition();
    void usualPosology_replacesNombreAndHoraire();
    void usualPosology_emptyDrugField_doesNothingUntilReset();
    void usualPosology_unknownDrug_keepsPrevious();
    void interaction_data();
    void interaction();
    void interaction_refused_leavesMemoAndEmptiesList();
    void contraindication_data();
    void contraindication();
    void pick_addsClassEvenWhenContraindicated();
    void printButtons_followTheEvents();
    void separator_twiceGivesTwoLines();
    void cancel_keepsMemoRenewalAndClasses();
    void hprim_followsTheMemo();
    void nonSubstitutable_marksTheCaretsProductLine();
};

void TestComposer::memoLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // Same rules as textLines: no text gives no lines.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("one line, no break") << u"abc"_s << QStringList{u"abc"_s};
    QTest::newRow("final break is no line") << u"abc\n"_s << QStringList{u"abc"_s};
    QTest::newRow("empty last line") << u"abc\n\n"_s << QStringList{u"abc"_s, QString()};
    QTest::newRow("single break") << u"\n"_s << QStringList{QString()};
}

// Also checks that appending works on every case: "abc" must give {abc, x}, and the empty memo
// must give {x}.
void TestComposer::memoLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(prescriptions::memoLines(text), lines);
    // Appending to a memo typed without a final break starts a new line.
    QCOMPARE(prescriptions::memoLines(appendMemoLines(text, {u"x"_s})), lines + QStringList{u"x"_s});
}

void TestComposer::lineBlock_data()
{
    QTest::addColumn<QString>("drug");
    QTest::addColumn<QStringList>("choices"); // "group=item" pairs
    QTest::addColumn<QString>("usual");
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line3");
    QTest::addColumn<QString>("renewal");

    // With no quantity the product line ends in a space where the quantity would go. For example
    // "- AMOXICILLINE 1 g ", and the dosage line joins number, time and duration.
    QTest::newRow("quantity unset") << u"AMOXICILLINE 1 g"_s
                                    << QStringList{u"nbre=1 cp"_s, u"horaire=matin et soir"_s,
                                                   u"periode=pendant 8 jours"_s}
                                    << QString() << u"- AMOXICILLINE 1 g "_s
                                    << u"1 cp matin et soir pendant 8 jours"_s << QString();
    // With a quantity chosen, a colon follows the drug, then the quantity and the "ne pas" text.
    // The renewal choice goes to the separate mention, not into the memo.
    QTest::newRow("everything chosen")
        << u"DOLIPRANE"_s
        << QStringList{u"quantite=qsp 3 mois"_s,    u"nbre=2 cps"_s,     u"horaire=le soir"_s,
                       u"periode=pendant 3 mois"_s, u"arenouv=3 fois"_s, u"nepas=ne pas renouveler"_s}
        << QString() << u"- DOLIPRANE: qsp 3 mois ne pas renouveler"_s << u"2 cps le soir pendant 3 mois"_s
        << u"Ordonnance à renouveler: 3 fois"_s;
    // A missing number still leaves its separating space, so the dosage line starts with a space.
    QTest::newRow("nombre missing") << u"X"_s
                                    << QStringList{u"horaire=matin,midi et soir"_s,
                                                   u"periode=20 jours/mois"_s}
                                    << QString() << u"- X "_s << u" matin,midi et soir 20 jours/mois"_s
                                    << QString();
    // With nothing chosen, only the fixed separators remain: "-  " and two spaces.
    QTest::newRow("nothing chosen, empty drug")
        << QString() << QStringList() << QString() << u"-  "_s << u"  "_s << QString();
    // The usual posology replaces the number and time. With no duration, the line ends in the
    // space that separates them.
    QTest::newRow("usual posology, no duration")
        << u"SPASFON"_s << QStringList{u"nbre=1 cp"_s, u"horaire=le matin"_s} << u"2 cps 3 fois par jour"_s
        << u"- SPASFON "_s << u"2 cps 3 fois par jour "_s << QString();
    // The dosage line is empty apart from its two separators, and the renewal still fills the
    // mention.
    QTest::newRow("renewal only") << u"Y"_s << QStringList{u"arenouv=5 fois"_s} << QString() << u"- Y "_s
                                  << u"  "_s << u"Ordonnance à renouveler: 5 fois"_s;
}

void TestComposer::lineBlock()
{
    QFETCH(QString, drug);
    QFETCH(QStringList, choices);
    QFETCH(QString, usual);
    QFETCH(QString, line1);
    QFETCH(QString, line3);
    QFETCH(QString, renewal);

    Fixture f;
    // Inserted even when usual is empty; the Radioposo tick below happens only for rows with a
    // usual posology.
    f.catalog.posologies.insert(drug, usual);
    // A typed line first, so the block is checked as appended after existing memo text.
    f.composer.appendMemoLines({u"ligne tapée"_s});
    f.composer.setDrugText(drug);
    for (const QString &c : choices) {
        // Splits at the first '='; the item text is everything after it.
        const QString group = c.section(QLatin1Char('='), 0, 0);
        const QString text = c.section(QLatin1Char('='), 1);
        // The group is found by its object name; an unknown name chooses nothing.
        for (const auto &def : choiceGroups())
            if (def.objectName == group)
                f.choose(def.group, text.toUtf8().constData());
    }
    if (!usual.isEmpty())
        f.choose(Group::Radioposo, "Posologie habituelle");
    f.composer.validate();

    // The block is five lines: product, blank, dosage, then two blanks, all after the typed line.
    QCOMPARE(f.composer.memoLines(),
             (QStringList{u"ligne tapée"_s, line1, QString(), line3, QString(), QString()}));
    QCOMPARE(f.composer.renewalMention(), renewal);
    // None of these cases may trigger a warning or question.
    QVERIFY(f.prompter.asked().isEmpty());
}

void TestComposer::validation_writesNotesAndResets()
{
    Fixture f;
    f.patient.consultation = u"12/03/2024"_s;
    f.composer.setDrugText(u"AMOXICILLINE 1 g"_s);
    f.choose(Group::Nbre, "1 cp");
    QSignalSpy focus(&f.composer, &Composer::focusToTabsRequested);
    // Validation writes the drug name to the notes, asks for focus to go back to the tabs and
    // clears the entry.
    f.composer.validate();

    // The notes get a CR and the drug text only; the dosage is not written to them.
    QCOMPARE(f.patient.consultation, u"12/03/2024\rAMOXICILLINE 1 g"_s);
    QCOMPARE(f.patient.traitement, u"\rAMOXICILLINE 1 g"_s);
    QCOMPARE(focus.size(), 1);
    QCOMPARE(f.composer.drugText(), QString());
    // Every choice group is left unselected.
    for (const auto &def : choiceGroups())
        QVERIFY(!f.composer.choice(def.group));

    // An empty drug field still composes and still writes an empty name.
    f.composer.validate();
    QCOMPARE(f.composer.memoLines().at(5), u"-  "_s);
    QCOMPARE(f.patient.traitement, u"\rAMOXICILLINE 1 g\r"_s);
}

void TestComposer::renewalMention_replacedByEveryValidation()
{
    Fixture f;
    f.composer.setDrugText(u"A1"_s);
    f.choose(Group::Arenouv, "2 fois");
    f.composer.validate();
    QCOMPARE(f.composer.renewalMention(), u"Ordonnance à renouveler: 2 fois"_s);
    f.composer.clearMemo(); // a print or another patient leaves it in place
    QCOMPARE(f.composer.renewalMention(), u"Ordonnance à renouveler: 2 fois"_s);
    f.composer.setDrugText(u"A2"_s);
    f.composer.validate();
    // The second validation had no renewal chosen, so it replaces the mention with an empty one.
    QCOMPARE(f.composer.renewalMention(), QString());
}

void TestComposer::failedNotesWrite_stopsComposition()
{
    Fixture f;
    f.patient.failConsultation = true;
    f.composer.setDrugText(u"KARDEGIC"_s);
    f.choose(Group::Arenouv, "1 fois");
    // The block reaches the memo before the notes write fails.
    f.composer.validate();

    // The exception's message is shown as a notice.
    QCOMPARE(f.prompter.notices(), QStringList{u"Enregistrement impossible : table verrouillée."_s});
    QCOMPARE(f.composer.memoLines().first(), u"- KARDEGIC "_s);
    QCOMPARE(f.composer.renewalMention(), u"Ordonnance à renouveler: 1 fois"_s);
    // Nothing reached the notes, and the drug text and choices are kept so the doctor can validate
    // again.
    QCOMPARE(f.patient.traitement, QString());
    QCOMPARE(f.composer.drugText(), u"KARDEGIC"_s);
    QCOMPARE(f.composer.choice(Group::Arenouv), item(Group::Arenouv, "1 fois"));
}

void TestComposer::usualPosology_replacesNombreAndHoraire()
{
    Fixture f;
    f.catalog.posologies.insert(u"DOLIPRANE 1000"_s, u"1 cp 3 fois par jour"_s);
    // The drug entry holds name, an unused second field and class; the usual posology comes from
    // the catalog.
    f.composer.pickDrug({u"DOLIPRANE 1000"_s, u"ignored: the table is asked"_s, QString()});
    f.choose(Group::Nbre, "2 cps");
    f.choose(Group::Horaire, "le soir");
    f.choose(Group::Periode, "en cas de besoin");
    f.choose(Group::Radioposo, "Posologie habituelle");
    // Ticking "Posologie habituelle" looks up the posology at once.
    QCOMPARE(f.composer.usualPosology(), u"1 cp 3 fois par jour"_s);
    f.composer.validate();
    // The usual posology takes the place of "2 cps le soir"; the chosen period is still appended.
    QCOMPARE(f.composer.memoLines().at(2), u"1 cp 3 fois par jour en cas de besoin"_s);
    // Validation clears the looked-up posology with the rest of the entry.
    QCOMPARE(f.composer.usualPosology(), QString());
}

void TestComposer::usualPosology_emptyDrugField_doesNothingUntilReset()
{
    Fixture f;
    f.catalog.posologies.insert(u"SPASFON"_s, u"2 cps"_s);
    // With the drug field empty the tick looks up nothing.
    f.choose(Group::Radioposo, "Posologie habituelle"); // drug field still empty
    f.composer.setDrugText(u"SPASFON"_s);
    // Choosing the ticked item again is not a new tick, so there is no lookup even though the drug
    // is now known.
    f.choose(Group::Radioposo, "Posologie habituelle"); // already ticked: no new tick
    QCOMPARE(f.composer.usualPosology(), QString());
    f.choose(Group::Nbre, "1 cp");
    f.choose(Group::Horaire, "le midi");
    f.composer.validate();
    // Without a posology looked up, the chosen number and time are used, and the empty duration
    // leaves a final space.
    QCOMPARE(f.composer.memoLines().at(2), u"1 cp le midi "_s);

    // After the reset the tick fires again.
    f.composer.setDrugText(u"SPASFON"_s);
    f.choose(Group::Radioposo, "Posologie habituelle");
    QCOMPARE(f.composer.usualPosology(), u"2 cps"_s);
}

void TestComposer::usualPosology_unknownDrug_keepsPrevious()
{
    Fixture f;
    f.catalog.posologies.insert(u"SPASFON"_s, u"2 cps"_s);
    f.composer.setDrugText(u"SPASFON"_s);
    f.choose(Group::Radioposo, "Posologie habituelle");
    // Unticking first makes the following tick a new one.
    f.composer.setChoice(Group::Radioposo, std::nullopt);
    f.composer.setDrugText(u"INCONNU"_s); // typed, not in the table
    f.choose(Group::Radioposo, "Posologie habituelle");
    // The catalog has nothing for the typed name, so the earlier posology stays.
    QCOMPARE(f.composer.usualPosology(), u"2 cps"_s);
}

void TestComposer::interaction_data()
{
    // Therapeutic classes of the drugs picked in order.
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<bool>("warned");
    QTest::newRow("A and B") << QStringList{u"A"_s, u"B"_s} << true;
    // Blank classes are ignored, and "a" matches "A" regardless of case or order.
    QTest::newRow("a then B, any order and case") << QStringList{u"B"_s, u""_s, u"a"_s} << true;
    // Two drugs of one class give no warning; the pair needs both classes.
    QTest::newRow("A twice") << QStringList{u"A"_s, u"A"_s} << false;
    // Classes are compared whole, so "AB" is neither A nor B, and a trailing space makes a
    // different class.
    QTest::newRow("AB is neither") << QStringList{u"AB"_s, u"B"_s} << false;
    QTest::newRow("spaces count") << QStringList{u"A "_s, u"B"_s} << false;
    QTest::newRow("no class") << QStringList{} << false;
}

void TestComposer::interaction()
{
    QFETCH(QStringList, classes);
    QFETCH(bool, warned);
    Fixture f;
    for (const QString &c : classes)
        f.composer.pickDrug({u"D"_s + c, QString(), c});
    // Answered only when the question is asked; validation goes on after a yes.
    f.prompter.queueYes();
    f.composer.validate();

    if (warned) {
        QCOMPARE(f.prompter.asked().size(), 1);
        QCOMPARE(f.prompter.asked().first().kind, u"yesno"_s);
        QCOMPARE(f.prompter.asked().first().text,
                 u"Attention!!! Interaction médicamenteuse !!!Voulez-vous continuer?"_s);
        // After an accepted warning the class list is emptied.
        QCOMPARE(f.composer.interactionClasses(), QStringList());
    } else {
        QVERIFY(f.prompter.asked().isEmpty());
        QCOMPARE(f.composer.interactionClasses(), classes);
    }
    // Five memo lines either way, the block of one validation.
    QCOMPARE(f.composer.memoLines().size(), 5); // composed either way
}

void TestComposer::interaction_refused_leavesMemoAndEmptiesList()
{
    Fixture f;
    f.composer.pickDrug({u"PREVISCAN"_s, QString(), u"A"_s});
    f.composer.pickDrug({u"ASPIRINE"_s, QString(), u"b"_s});
    f.choose(Group::Nbre, "1 cp");
    // Item 0 of Radioposo, so a refusal is checked to clear it as well.
    f.composer.setChoice(Group::Radioposo, 0);
    // Refusing the interaction warning.
    f.prompter.queueNo();
    QSignalSpy focus(&f.composer, &Composer::focusToTabsRequested);
    f.composer.validate();

    // A refusal empties the memo, the classes, the drug field, the posology and the choices. It
    // still sends focus back to the tabs and writes nothing to the notes.
    QCOMPARE(f.composer.memoText(), QString());
    QCOMPARE(f.composer.interactionClasses(), QStringList());
    QCOMPARE(f.composer.drugText(), QString());
    QCOMPARE(f.composer.usualPosology(), QString());
    QVERIFY(!f.composer.choice(Group::Nbre));
    QCOMPARE(focus.size(), 1);
    QCOMPARE(f.patient.consultation, QString());

    // Picked and validated again: one class only, no warning.
    f.composer.pickDrug({u"ASPIRINE"_s, QString(), u"B"_s});
    f.composer.validate();
    QCOMPARE(f.prompter.asked().size(), 1);
    QCOMPARE(f.composer.memoLines().first(), u"- ASPIRINE "_s);
}

void TestComposer::contraindication_data()
{
    QTest::addColumn<QString>("antecedents");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("hit");
    // Lines are separated by CRLF here, and by a lone CR in one row.
    const QString memo = u"Asthme\r\nUlcère gastrique sous ASPIRINE\r\nHTA"_s;
    QTest::newRow("whole name inside a line") << memo << u"ASPIRINE"_s << true;
    QTest::newRow("single letter") << memo << u"U"_s << true;
    // The search is case-sensitive.
    QTest::newRow("case differs") << memo << u"aspirine"_s << false;
    // Each line is searched alone: the text across the break does not match.
    QTest::newRow("across two lines") << memo << u"Asthme Ulc"_s << false;
    // "ADi" would match if the lone CR were dropped and "HTA" ran into "Diabète", so a lone CR
    // must end a line.
    QTest::newRow("lone CR ends a line too") << u"HTA\rDiabète"_s << u"ADi"_s << false;
    // An empty field never counts as a contraindication, even though the empty string occurs in
    // every line.
    QTest::newRow("empty field") << memo << QString() << false;
    QTest::newRow("empty memo") << QString() << u"A"_s << false;
}

void TestComposer::contraindication()
{
    QFETCH(QString, antecedents);
    QFETCH(QString, typed);
    QFETCH(bool, hit);
    Fixture f;
    f.patient.antecedents = antecedents;
    f.composer.setDrugText(u"X"_s); // a change to start from
    f.composer.setDrugText(typed);

    if (hit) {
        QCOMPARE(f.prompter.notices(),
                 QStringList{u"Attention !\nIl y a une contre-indication à l'utilisation du médicament\n"_s +
                             typed});
        // On a hit the field is emptied after the warning.
        QCOMPARE(f.composer.drugText(), QString());
    } else {
        QCOMPARE(f.prompter.asked().size(), 0);
        QCOMPARE(f.composer.drugText(), typed);
    }
}

void TestComposer::pick_addsClassEvenWhenContraindicated()
{
    Fixture f;
    f.patient.antecedents = u"Allergie PENICILLINE"_s;
    // Spies on drugTextChanged to check the field's last emitted value.
    QSignalSpy drug(&f.composer, &Composer::drugTextChanged);
    f.composer.pickDrug({u"PENICILLINE"_s, QString(), u"A"_s});
    QCOMPARE(f.composer.drugText(), QString());
    // The class is still recorded though the name is cleared.
    QCOMPARE(f.composer.interactionClasses(), QStringList{u"A"_s});
    QCOMPARE(f.prompter.notices().size(), 1);
    // The last emitted value is the cleared field, not the picked name.
    QCOMPARE(drug.last().first().toString(), QString());

    // Picking the same drug again warns again.
    f.composer.pickDrug({u"PENICILLINE"_s, QString(), u"A"_s});
    // A repeat pick is checked again; there is no memory of earlier warnings.
    QCOMPARE(f.prompter.notices().size(), 2);
}

void TestComposer::printButtons_followTheEvents()
{
    Fixture f;
    QVERIFY(f.composer.printButtonsEnabled()); // program start
    // Inserting a separator disables printing until the entry is cancelled.
    f.composer.insertSeparator();
    QVERIFY(!f.composer.printButtonsEnabled());
    f.composer.cancelEntry();
    QVERIFY(f.composer.printButtonsEnabled());
    f.composer.companionStarted(); // the memo holds the separator line
    QVERIFY(!f.composer.printButtonsEnabled());
    f.composer.enablePrintButtons(); // tab change
    QVERIFY(f.composer.printButtonsEnabled());
    f.composer.clearMemo();
    f.composer.companionStarted(); // no separator: nothing changes
    QVERIFY(f.composer.printButtonsEnabled());
    f.composer.setMemoText(u"a\n<non 100%>x"_s); // inside a line still counts for the companion
    f.composer.companionStarted();
    QVERIFY(!f.composer.printButtonsEnabled());
    // Validating, loading or typing does not touch them.
    f.composer.validate();
    f.composer.appendMemoLines({u"texte"_s});
    QVERIFY(!f.composer.printButtonsEnabled());
}

void TestComposer::separator_twiceGivesTwoLines()
{
    Fixture f;
    f.composer.setMemoText(u"a"_s);
    f.composer.insertSeparator();
    f.composer.insertSeparator();
    // Each call appends its own line; none is merged with the previous one.
    QCOMPARE(f.composer.memoLines(), (QStringList{u"a"_s, u"<non 100%>"_s, u"<non 100%>"_s}));
    // The index counts from the first memo line, so it points at the second separator.
    QCOMPARE(lastSeparatorIndex(f.composer.memoLines()), 2);
}

void TestComposer::cancel_keepsMemoRenewalAndClasses()
{
    Fixture f;
    f.composer.pickDrug({u"D1"_s, QString(), u"A"_s});
    f.choose(Group::Arenouv, "1 fois");
    f.composer.validate();
    f.composer.pickDrug({u"D2"_s, QString(), u"C"_s});
    f.choose(Group::Quantite, "1 tube");
    // The memo as it stands after the first drug's validation.
    const QString memo = f.composer.memoText();
    f.composer.cancelEntry();
    // Cancelling clears only the drug field and the choices; the memo, the renewal mention and the
    // class list stay.
    QCOMPARE(f.composer.memoText(), memo);
    QCOMPARE(f.composer.renewalMention(), u"Ordonnance à renouveler: 1 fois"_s);
    QCOMPARE(f.composer.interactionClasses(), (QStringList{u"A"_s, u"C"_s}));
    QCOMPARE(f.composer.drugText(), QString());
    QVERIFY(!f.composer.choice(Group::Quantite));
}

void TestComposer::hprim_followsTheMemo()
{
    Fixture f;
    QSignalSpy spy(&f.composer, &Composer::hprimEnabledChanged);
    QVERIFY(!f.composer.hprimEnabled());
    f.composer.setMemoText(u"x"_s);
    f.composer.setMemoText(u"xy"_s);
    QVERIFY(f.composer.hprimEnabled());
    f.composer.clearMemo();
    QVERIFY(!f.composer.hprimEnabled());
    // Two signals: false to true on "x", and true to false on clear; "xy" changes nothing.
    QCOMPARE(spy.size(), 2);
}

void TestComposer::nonSubstitutable_marksTheCaretsProductLine()
{
    Fixture f;
    f.composer.setMemoText(
        u"- DOLIPRANE 1 g \n\n1 cp 3 fois par jour\n\n\n- LEVOTHYROX 75 \n\n1 cp le matin\n"_s);

    // The caret on the dosage line marks the line of its drug.
    QVERIFY(f.composer.markNonSubstitutable(7, SubstitutionReason::Mte));
    QCOMPARE(f.composer.memoLines().at(5), u"- non substituable (MTE) LEVOTHYROX 75 "_s);
    // Marking again replaces the reason instead of adding a second one.
    QVERIFY(f.composer.markNonSubstitutable(5, SubstitutionReason::Cif));
    QCOMPARE(f.composer.memoLines().at(5), u"- non substituable (CIF) LEVOTHYROX 75 "_s);
    QVERIFY(f.composer.markNonSubstitutable(0, SubstitutionReason::Efg));
    QCOMPARE(f.composer.memoLines().at(0), u"- non substituable (EFG) DOLIPRANE 1 g "_s);
    QVERIFY(f.composer.markNonSubstitutable(2, std::nullopt));
    QCOMPARE(f.composer.memoLines().at(0), u"- DOLIPRANE 1 g "_s);
    // Still eight lines: the final break adds none, and marking changes no line count.
    QCOMPARE(f.composer.memoLines().size(), 8);
    QVERIFY(f.prompter.asked().isEmpty());

    // Nothing to mark: said, the memo unchanged.
    f.composer.setMemoText(u"Certificat de non contre-indication\n"_s);
    // With no line starting "- " at or above the index, false is returned and the doctor is told
    // what is expected.
    QVERIFY(!f.composer.markNonSubstitutable(0, SubstitutionReason::Mte));
    QCOMPARE(f.composer.memoText(), u"Certificat de non contre-indication\n"_s);
    QCOMPARE(f.prompter.notices().size(), 1);
    QVERIFY(f.prompter.notices().first().contains(u"commence par « - »"_s));
}

// No GUI application is needed; the prompter answers from its queue.
QTEST_GUILESS_MAIN(TestComposer)
#include "tst_composer.moc"
