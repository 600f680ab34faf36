// The drug library through its C interface, as drugdesk calls it: search, sheet, generic, interactions,
// alerts.
#include "DruglibFixtures.h"

#include "druglib/ImportCommand.h"
#include "druglib/vdl.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Decodes a NUL-terminated answer from the library as Windows-1252, the encoding the library
// answers in, so every assertion compares Unicode text rather than raw bytes.
QString text(const char *answer)
{
    QStringDecoder decode("windows-1252");
    return decode(QByteArrayView(answer));
}

// Encodes a search or allergy line as Windows-1252 before it goes into the C interface, so
// "pénicilline" reaches it with é as one byte rather than the two bytes UTF-8 would give.
QByteArray cp1252(const QString &s)
{
    QStringEncoder encode("windows-1252");
    return encode(s);
}

// Each line of a search answer starts with an 8-character code followed by the 7-character CIP7,
// so mid(8, 7) picks the CIP7. For example, "900000619006101 IBUDÉMO…" gives "9006101". Skipping
// empty parts keeps the trailing newline from adding an empty entry.
QStringList cip7sOf(const QString &answer)
{
    QStringList codes;
    for (const QString &line : answer.split(u'\n', Qt::SkipEmptyParts))
        codes.append(line.mid(8, 7));
    return codes;
}

// Runs the import with its log captured in a string and prints the log only when the command
// fails, so passing runs stay quiet. It returns the command's exit code, 0 on success. An empty
// target, as initTestCase shows, writes drugs.sqlite under the test home.
int import(const QString &folder, const QString &target)
{
    QString log;
    QTextStream out(&log);
    const int rc = praxo::druglib::runImportCommand(folder, target, out);
    if (rc != 0)
        qWarning().noquote() << log;
    return rc;
}

// A profile and a check of `codes` for it, as the companion makes them when a product is added.
int checkFor(const QByteArray &codes, int weeks = 0, float clearance = 0, const QStringList &allergies = {})
{
    // Releasing every profile and check first means each call starts with no handles left over
    // from earlier rows.
    VDL_ReleaseAllPatients(1);
    VDL_ReleaseAllOrdos();
    // Pregnancy weeks and clearance are the last two arguments. The alert rows show that 0 weeks
    // reads as not pregnant and a clearance of 0 as not known.
    const int profile = VDL_CreatePatient("F", 34, 165, 60, weeks, clearance);
    // Each allergy line is looked up on its own. The first 8 characters of the answer (code, tab,
    // term, tab, label) are its code, and the code is attached to the profile. alertTexts shows
    // that successive lines add to the profile and do not replace one another.
    for (const QString &line : allergies) {
        const QByteArray code = QByteArray(VDL_GetAllergySubstances(cp1252(line).constData())).left(8);
        VDL_SetPatientAllergies(profile, code.constData(), "NULL");
    }
    // The codes are concatenated 7-digit CIP7s, with the product being added last. The alerts test
    // requires the returned handle to be above zero.
    return VDL_CreateOrdo(profile, codes.constData(), 1, 0);
}

// The library's exact answer when it finds nothing. Tests compare the whole answer with it, not a
// prefix.
const QString kNoAnswer = u"Pas de réponse"_s;
// Returned by VDL_Iam1 when no pair reaches the level asked for, or when there is nothing to
// check.
const QString kNoInteraction = u"Pas d'interaction."_s;

} // namespace

// The library state persists across test functions. They share one temporary home, the database
// imported in initTestCase, and the VDL_Ini call that init makes before each function and data
// row. Some functions change this state and put it back, so their declaration order matters.
class TestVdlApi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    // Points the home and configuration folders at the temporary directory and unsets both
    // database overrides, so the library opens only files this test creates.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("PRAXO_HOME", m_home.filePath(u"Praxo"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
        qunsetenv("PRAXO_DRUGDB");
        qunsetenv("PRAXO_DRUGDB_TVS");
        // Before any import, opening the base fails with 0 and the name reads "Fin
        // d'exploitation.", the library's answer when no database is open.
        QCOMPARE(VDL_Ini("VCD"), 0);
        QCOMPARE(text(VDL_GetDataBaseName()), u"Fin d'exploitation."_s);
        // An empty target puts the database at the default place, which the next line checks under
        // the temporary home.
        QCOMPARE(import(QStringLiteral(PRAXO_SAMPLE_DIR), QString()), 0);
        QVERIFY(QFile::exists(m_home.filePath(u"Praxo/drugs.sqlite"_s)));
    }

    // Reopens the main base before every function and data row, because databaseName closes it and
    // other functions switch to TVS. A 1 means it opened.
    void init() { QCOMPARE(VDL_Ini("VCD"), 1); }

    // Releases profiles and checks before closing, in the same order checkFor uses.
    void cleanupTestCase()
    {
        VDL_ReleaseAllPatients(1);
        VDL_ReleaseAllOrdos();
        VDL_Close();
    }

    // The appended presentation has a letter in its CIP7. It must be reported as ignored with its
    // file and line number, 38 since the sample file has 37 lines, while the rest is imported.
    void importCommand_printsEverySkippedLineAndRefusals()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"bdpm"_s);
        const QString db = dir.filePath(u"drugs.sqlite"_s);
        QVERIFY(druglibtest::copySample(folder));
        // The appended line gives 37 kept lines and 1 ignored line, which the expected log lines
        // below assert.
        QVERIFY(druglibtest::appendTo(folder + u"/CIS_CIP_bdpm.txt"_s, "90000011\t90011X1\tx\n"));
        QString log;
        QTextStream out(&log);
        QCOMPARE(praxo::druglib::runImportCommand(folder, db, out), 0);
        for (const QString &part :
             {u"[  0 %]"_s, u"[100 %] Import terminé"_s,
              u"CIS_CIP_bdpm.txt (UTF-8) : 37 lignes retenues, 1 ignorée"_s,
              u"Lignes ignorées (1) :\n  CIS_CIP_bdpm.txt, ligne 38 : code CIP7 invalide « 90011X1 »"_s,
              u"Import terminé : Base publique des médicaments du 15/10/2026 (échantillon)"_s,
              u"34 spécialités, 37 présentations"_s})
            QVERIFY2(log.contains(part), qPrintable(part + u"\n"_s + log));

        // Without a required file the same import must fail with code 1 and leave in service the
        // database built just above at the same path.
        QFile::remove(folder + u"/CIS_COMPO_bdpm.txt"_s);
        log.clear();
        QCOMPARE(praxo::druglib::runImportCommand(folder, db, out), 1);
        QVERIFY2(log.contains(u"Import refusé : Fichier manquant"_s), qPrintable(log));
        QVERIFY(log.contains(u"La base précédente reste en service."_s));
    }

    // A forged or damaged row (a tab inside a field, a name of megabytes) is refused by file and line, by the
    // import and by the check alike; the rest of the file is taken.
    void oversizedRows_refusedByLine_importAndCheck()
    {
        // The import must skip both added lines, still count 34 specialties and return 0. The
        // check must fail with 1 and name the same two lines.
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"bdpm"_s);
        QVERIFY(druglibtest::copySample(folder));
        // CIS_bdpm.txt has 34 lines: the additions are lines 35 and 36.
        QVERIFY(druglibtest::appendTo(
            folder + u"/CIS_bdpm.txt"_s,
            "90000098\t" + QByteArray(40000, 'A') +
                "\tcomprim\xe9\r\n"
                "90000097\tNOM D\xc9MO\tcomprim\xe9\torale\tAutorisation active\tProc\xe9"
                "dure nationale\tCommercialis\xe9\x65\t11/02/2006\t\t\tLABO\tNon\tde trop\r\n"));
        QString log;
        QTextStream out(&log);
        QCOMPARE(praxo::druglib::runImportCommand(folder, dir.filePath(u"drugs.sqlite"_s), out), 0);
        for (
            const QString &part :
            {u"CIS_bdpm.txt, ligne 35 : colonne 2 de 40000 caractères, bien au-delà des 32768 admis : ligne "
             u"refusée\n"_s,
             u"CIS_bdpm.txt, ligne 36 : 13 colonnes au lieu de 12 (tabulation dans un champ ?) : ligne refusée\n"_s,
             u"34 spécialités"_s})
            QVERIFY2(log.contains(part), qPrintable(part + u"\n"_s + log));
        // The refused field's content must not be copied into the log; only its length is
        // reported.
        QVERIFY(!log.contains(u"AAAAAAAAAA"_s));

        log.clear();
        // The check reads the same folder without writing anything and returns 1 because it finds
        // lines the import would refuse.
        QCOMPARE(praxo::druglib::runCheckCommand(folder, out), 1);
        for (const QString &part :
             {u"Lignes des fichiers de la base publique que l'import refuserait (2) :\n"_s,
              u"  CIS_bdpm.txt, ligne 35 : erreur : colonne 2 de 40000 caractères"_s,
              u"  CIS_bdpm.txt, ligne 36 : erreur : 13 colonnes au lieu de 12"_s})
            QVERIFY2(log.contains(part), qPrintable(part + u"\n"_s + log));
    }

    // Runs the built tool as a separate process: no arguments gives 2 and a usage line on standard
    // error, a good import gives 0, and a missing folder gives 1. Each run may take up to 60
    // seconds.
    void importTool_exitCodes()
    {
        QProcess tool;
        tool.start(QStringLiteral(PRAXO_VDL_IMPORT), {});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 2);
        QVERIFY(QString::fromUtf8(tool.readAllStandardError()).startsWith(u"Usage : vdl-import"_s));

        QTemporaryDir dir;
        tool.start(QStringLiteral(PRAXO_VDL_IMPORT),
                   {QStringLiteral(PRAXO_SAMPLE_DIR), dir.filePath(u"drugs.sqlite"_s)});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(QFile::exists(dir.filePath(u"drugs.sqlite"_s)));
        tool.start(QStringLiteral(PRAXO_VDL_IMPORT),
                   {dir.filePath(u"absent"_s), dir.filePath(u"drugs.sqlite"_s)});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 1);
    }

    // Loading the library at run time and resolving each entry point by its plain name checks that
    // every symbol is exported under its C name, as a caller that loads the library dynamically
    // needs.
    void everyExportResolvesByName()
    {
        QLibrary lib(QStringLiteral(PRAXO_VDL_FILE));
        QVERIFY2(lib.load(), qPrintable(lib.errorString()));
        for (const char *name : {"VDL_Ini",
                                 "VDL_Close",
                                 "VDL_ReleaseAllOrdos",
                                 "VDL_GetDataBaseName",
                                 "VDL_GetProducts",
                                 "VDL_Cip",
                                 "VDL_Doc",
                                 "VDL_GetCIPGenGroup",
                                 "VDL_GetClinicalTables",
                                 "VDL_CreatePatient",
                                 "VDL_GetAllergySubstances",
                                 "VDL_SetPatientAllergies",
                                 "VDL_ReleaseAllPatients",
                                 "VDL_CreateOrdo",
                                 "VDL_Iam1",
                                 "VDL_GetAlertOnInsuffRenale",
                                 "VDL_GetAlertOnPregnancy",
                                 "VDL_GetAlertOnAllergies",
                                 "VDL_GetRenalLimit",
                                 "VDL_GetCommonName",
                                 "VDL_GetAlertOnDuplicateSubstance"})
            QVERIFY2(lib.resolve(name), name);
    }

    // The name joins the public base with the source of the clinical tables. The six table lines
    // read file, kind, title and edition, separated by tabs.
    void databaseName()
    {
        QCOMPARE(text(VDL_GetDataBaseName()), u"Base publique des médicaments du 15/10/2026 (échantillon) — "
                                              "tables cliniques : échantillon livré avec Praxo"_s);
        const QStringList tables = text(VDL_GetClinicalTables()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(tables.size(), 6);
        QCOMPARE(tables.first(),
                 u"praxo-classes.tsv\téchantillon\tÉchantillon livré avec Praxo\toctobre 2026"_s);
        QVERIFY(tables.last().startsWith(u"praxo-posologies.tsv\téchantillon\t"_s));
        // After closing, every call must answer empty or "Fin d'exploitation.", and an unknown
        // base name must fail with 0. The next init reopens the main base.
        VDL_Close();
        QCOMPARE(text(VDL_GetDataBaseName()), u"Fin d'exploitation."_s);
        QCOMPARE(QByteArray(VDL_GetClinicalTables()), QByteArray());
        QCOMPARE(QByteArray(VDL_GetProducts("para", 1, 64, 0)), QByteArray());
        QCOMPARE(VDL_Ini("XYZ"), 0);
        QCOMPARE(text(VDL_GetDataBaseName()), u"Fin d'exploitation."_s);
    }

    // TVS is a second file beside the first; missing or unreadable, the library answers "Fin
    // d'exploitation.".
    void secondDatabase_andUnreadableFiles()
    {
        // TVS is opened from drugs-tvs.sqlite beside the main file. It is absent at first, so
        // opening it fails.
        const QString tvs = m_home.filePath(u"Praxo/drugs-tvs.sqlite"_s);
        QCOMPARE(VDL_Ini("TVS"), 0);
        QCOMPARE(text(VDL_GetDataBaseName()), u"Fin d'exploitation."_s);

        // A product whose name carries markup: the sheet must show it, not run it.
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"bdpm"_s);
        QVERIFY(druglibtest::copySample(folder));
        // The product name carries a script tag and the presentation carries a bold tag, to check
        // that the sheet escapes markup.
        QVERIFY(
            druglibtest::appendTo(folder + u"/CIS_bdpm.txt"_s,
                                  "90000999\t<script>alert(1)</script> TVSD\xc9MO\tcomprim\xe9\torale\r\n"));
        QVERIFY(druglibtest::appendTo(folder + u"/CIS_CIP_bdpm.txt"_s,
                                      "90000999\t9099901\tbo\xc3\xaete <b>1</b>\n"));
        QCOMPARE(import(folder, tvs), 0);
        // Opening with the lower-case name "tvs" succeeds, so base names are matched without
        // regard to case.
        QCOMPARE(VDL_Ini("tvs"), 1);
        QVERIFY(text(VDL_GetDataBaseName()).startsWith(u"Base publique des médicaments du "_s));
        QCOMPARE(cip7sOf(text(VDL_GetProducts("tvsdemo", 1, 64, 0))), QStringList{u"9099901"_s});
        // The sheet must escape angle brackets and write non-ASCII letters as numeric entities,
        // for example É as &#201; and î as &#238;.
        const QString sheet = text(VDL_Doc("9099901", 2, 0));
        QVERIFY(!sheet.contains(u"<script>"_s));
        QVERIFY(sheet.contains(u"&lt;script&gt;alert(1)&lt;/script&gt; TVSD&#201;MO"_s));
        QVERIFY(sheet.contains(u"bo&#238;te &lt;b&gt;1&lt;/b&gt;"_s));

        // Overwriting the file with 4096 bytes of 'x' makes it unreadable as a database, so
        // opening TVS must fail with 0.
        QFile garbage(tvs);
        QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        QCOMPARE(VDL_Ini("TVS"), 0);
        QCOMPARE(text(VDL_GetDataBaseName()), u"Fin d'exploitation."_s);

        // An override pointing at an absent file makes the main base fail to open. Unsetting it
        // afterwards lets the next init reopen the default file.
        qputenv("PRAXO_DRUGDB", m_home.filePath(u"absent.sqlite"_s).toUtf8());
        QCOMPARE(VDL_Ini("VCD"), 0);
        qunsetenv("PRAXO_DRUGDB");
    }

    // The rows check that search ignores accents, accepts accented input in Windows-1252 or UTF-8,
    // puts names that start with the text before names that only contain it, falls back to a
    // withdrawn product when nothing marketed matches, and answers nothing for a blank query.
    void search_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("without accents") << QByteArray("ibuprofene") << QStringList{u"9006201"_s};
        QTest::newRow("Windows-1252 accent") << QByteArray("IBUPROF\xc8NE") << QStringList{u"9006201"_s};
        QTest::newRow("UTF-8 accent") << QByteArray("ibuprof\xc3\xa8ne") << QStringList{u"9006201"_s};
        QTest::newRow("diaeresis") << QByteArray("isotretinoine") << QStringList{};
        QTest::newRow("accent typed, none in the name")
            << QByteArray("\xe9rythrod\xe9mo") << QStringList{u"9005201"_s};
        QTest::newRow("prefixes in name order")
            << QByteArray("para")
            << QStringList{u"9001201"_s, u"9001301"_s, u"9001101"_s, u"9001102"_s, u"9001401"_s};
        QTest::newRow("prefix before a name containing the text")
            << QByteArray("cla") << QStringList{u"9005101"_s, u"9002301"_s};
        QTest::newRow("nothing marketed matches: the withdrawn one")
            << QByteArray("furos") << QStringList{u"9021101"_s};
        QTest::newRow("blank") << QByteArray("   ") << QStringList{};
    }
    // Arguments 1, 64, 0 ask for page 1 with at most 64 lines, as search_lineLayoutAndLimit shows.
    void search()
    {
        QFETCH(QByteArray, query);
        QFETCH(QStringList, codes);
        QCOMPARE(cip7sOf(text(VDL_GetProducts(query.constData(), 1, 64, 0))), codes);
    }

    // The raw line is an 8-character code, the 7-character CIP7, a space, then the name up to the
    // colon, then the presentation. Offset 16 = 8 + 7 + 1 is where the name starts.
    void search_lineLayoutAndLimit()
    {
        const QByteArray raw(VDL_GetProducts("ibud", 1, 64, 0));
        QCOMPARE(raw,
                 QByteArray("900000619006101 IBUD\xc9MO 400 mg, comprim\xe9 pellicul\xe9: plaquette(s) PVC "
                            "aluminium de 30 comprim\xe9(s)\n"));
        const QString line = text(raw.constData());
        QCOMPARE(line.mid(16, line.indexOf(u':') - 16), u"IBUDÉMO 400 mg, comprimé pelliculé"_s);
        // A limit of 3 gives three lines, a limit of 0 gives every one of the 36 matches, and page
        // 2 of a 64-line page is empty.
        QCOMPARE(text(VDL_GetProducts("demo", 1, 3, 0)).count(u'\n'), 3);
        QCOMPARE(text(VDL_GetProducts("demo", 1, 0, 0)).count(u'\n'), 36);
        QCOMPARE(QByteArray(VDL_GetProducts("demo", 2, 64, 0)), QByteArray());
        // VDL_Cip maps a known CIP7 to its 13-digit code; an unknown code gets the no-answer text.
        QCOMPARE(text(VDL_Cip("9001101")), u"3400990011012"_s);
        QCOMPARE(text(VDL_Cip("0000000")), kNoAnswer);
    }

    // The last argument selects the part of the sheet: 0 gives the whole sheet and 8 gives only
    // the dosage section. A second argument of 1, or an unknown code, gets no answer.
    void sheet_wholeAndDosage()
    {
        const QByteArray raw(VDL_Doc("9001101", 2, 0));
        // Every byte must be below 0x80, because accents are written as entities, so the sheet
        // reads the same in any ASCII-compatible encoding.
        for (char c : raw)
            QVERIFY(static_cast<unsigned char>(c) < 0x80);
        const QString sheet = text(raw.constData());
        for (const QString &part :
             {u"<h1>PARAD&#201;MO 1000 mg, comprim&#233;</h1>"_s, u"Composition"_s, u"PARAC&#201;TAMOL"_s,
              u"1,16&#160;&#8364;"_s, u"65 %"_s, u"Groupe g&#233;n&#233;rique"_s,
              u"PARAC&#201;TAMOL ALPHAD&#201;MO 1 g, comprim&#233; (g&#233;n&#233;rique)"_s,
              u"au bout de 4 heures au moins"_s, u"N02BE01"_s, u"(ANSM)"_s,
              u"mis &#224; jour le 15/10/2026"_s})
            QVERIFY2(sheet.contains(part), qPrintable(part));

        // This product's sheet checks a price with a decimal comma, a line break kept inside a
        // condition, and a prescription restriction.
        const QString adalimumab = text(VDL_Doc("9020101", 2, 0));
        QVERIFY(adalimumab.contains(u"466,29"_s));
        QVERIFY(adalimumab.contains(u"mise sur le march&#233;<br>&#224; l'exception"_s));
        QVERIFY(adalimumab.contains(u"prescription initiale hospitali&#232;re annuelle"_s));

        const QString dosage = text(VDL_Doc("9001101", 2, 8));
        QVERIFY(dosage.contains(u"id=\"posologie\""_s));
        QVERIFY(dosage.contains(u"au bout de 4 heures au moins"_s));
        QVERIFY(dosage.contains(u"(ANSM)"_s));
        QVERIFY(!dosage.contains(u"Composition"_s));
        // A product with no dosage text gets a sentence saying so, not an empty section or the
        // no-answer text.
        QVERIFY(text(VDL_Doc("9005101", 2, 8)).contains(u"Pas de texte de posologie"_s));

        QCOMPARE(text(VDL_Doc("9999999", 2, 0)), kNoAnswer);
        QCOMPARE(text(VDL_Doc("9001101", 1, 0)), kNoAnswer);

        // Where to read what the agency's files lack, and what the checks rest on.
        for (const QString &page : {sheet, dosage})
            for (
                const QString &part :
                {u"ne contiennent ni la posologie ni les indications de ce produit"_s,
                 u"<a href=\"https://base-donnees-publique.medicaments.gouv.fr/extrait.php?specid=90000011\">"_s,
                 u"Posologie et alertes : tables cliniques : &#233;chantillon livr&#233; avec Praxo, octobre "
                 "2026."_s})
                QVERIFY2(page.contains(part), qPrintable(part));
    }

    // The practice's own table is named with its title and edition; an empty one is refused and the database
    // in use stays, its checks intact.
    void practiceTables_namedOrRefused()
    {
        // Replaces the sample interaction table with a one-row practice table. The table opens
        // with "source", title and edition, then a column header, then the rows.
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"bdpm"_s);
        const QString db = m_home.filePath(u"Praxo/drugs.sqlite"_s);
        QVERIFY(druglibtest::copySample(folder));
        QFile::remove(folder + u"/praxo-interactions.tsv"_s);
        QVERIFY(
            druglibtest::appendTo(folder + u"/praxo-interactions.tsv"_s,
                                  "source\tTh\xc3\xa9saurus du cabinet\t2026-09\n"
                                  "protagoniste_a\tprotagoniste_b\tniveau\trisque\tconduite\n"
                                  "SIMVASTATINE\tCLARITHROMYCINE\t8\tRhabdomyolyse.\tNe pas associer.\n"));
        // With an empty target this rewrites the main database in the shared home, so the last
        // lines of this test import the sample again for the tests that follow.
        QCOMPARE(import(folder, QString()), 0);
        QCOMPARE(VDL_Ini("VCD"), 1);
        QCOMPARE(text(VDL_GetDataBaseName()),
                 u"Base publique des médicaments du 15/10/2026 (échantillon) — tables cliniques : classes, "
                 "insuffisance rénale, grossesse, allergies, posologies : échantillon livré avec Praxo ; "
                 "interactions : Thésaurus du cabinet, 2026-09"_s);
        QVERIFY(text(VDL_GetClinicalTables())
                    .contains(u"praxo-interactions.tsv\tcabinet\tThésaurus du cabinet\t2026-09\n"_s));
        // Field 11 onward of an interaction record names the sources of the tables, here including
        // the practice table's title and edition.
        QCOMPARE(text(VDL_Iam1(8, "9005101", "90041019005101")).section(u'\t', 11).trimmed(),
                 u"tables cliniques : classes, insuffisance rénale, grossesse, allergies, posologies : "
                 "échantillon livré avec Praxo ; interactions : Thésaurus du cabinet, 2026-09"_s);

        // Only its header left: refused, never read as "no interaction".
        QFile::remove(folder + u"/praxo-interactions.tsv"_s);
        // A table with only its two header lines must be refused as a whole, not read as meaning
        // no interaction.
        QVERIFY(druglibtest::appendTo(folder + u"/praxo-interactions.tsv"_s,
                                      "source\tTh\xc3\xa9saurus du cabinet\t2026-10\n"
                                      "protagoniste_a\tprotagoniste_b\tniveau\trisque\tconduite\n"));
        QString log;
        QTextStream out(&log);
        QCOMPARE(praxo::druglib::runImportCommand(folder, QString(), out), 1);
        QVERIFY2(log.contains(
                     u"Import refusé : praxo-interactions.tsv : aucune ligne utilisable, table refusée"_s),
                 qPrintable(log));
        QVERIFY(log.contains(u"La base précédente reste en service."_s));
        // The previous database must still be in service, with the practice edition named and its
        // interaction still reported at level 8.
        QCOMPARE(VDL_Ini("VCD"), 1);
        QVERIFY(text(VDL_GetDataBaseName()).contains(u"Thésaurus du cabinet, 2026-09"_s));
        QCOMPARE(text(VDL_Iam1(8, "9005101", "90041019005101")).section(u'\t', 0, 0), u"8"_s);

        // Importing the sample again here is needed because the later interaction and alert rows
        // expect the sample tables.
        QCOMPARE(import(QStringLiteral(PRAXO_SAMPLE_DIR), QString()), 0);
        QCOMPARE(VDL_Ini("VCD"), 1);
    }

    // A practice checks its tables before importing them: an unknown substance is named with its line, and
    // nothing is imported.
    void checkTool_namesWhatIsNotFound()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"bdpm"_s);
        QVERIFY(druglibtest::copySample(folder));
        QFile::remove(folder + u"/praxo-insuffisance-renale.tsv"_s);
        QVERIFY(druglibtest::appendTo(folder + u"/praxo-insuffisance-renale.tsv"_s,
                                      "# notre table\n"
                                      "source\tLimites r\xc3\xa9nales du cabinet\t2026-09\n"
                                      "substance\tclairance_min\tremarque\n"
                                      "METFORMINE\t30\t\n"
                                      "METFORMINNE\t30\tfaute de frappe\n"
                                      "DABIGATRAN\t300\t\n"
                                      "metformine\t45\t\n"));
        // The database is read as bytes before the check so the test can show afterwards that the
        // check wrote nothing.
        const QByteArray before = druglibtest::readBytes(m_home.filePath(u"Praxo/drugs.sqlite"_s));
        QProcess tool;
        // With --check the tool writes its report to standard output and exits with 1 when it
        // finds errors.
        tool.start(QStringLiteral(PRAXO_VDL_IMPORT), {u"--check"_s, folder});
        QVERIFY(tool.waitForFinished(60000));
        const QString report = QString::fromUtf8(tool.readAllStandardOutput());
        QCOMPARE(tool.exitCode(), 1);
        for (
            const QString &part :
            {u"rien n'est importé"_s,
             u"praxo-insuffisance-renale.tsv : table du cabinet « Limites rénales du cabinet », édition "
             u"2026-09 ; "
             "3 lignes retenues\n"_s,
             u"  erreur : 1 ligne sur 4 refusée : l'import serait refusé\n"_s,
             u"  ligne 5, erreur : « METFORMINNE » ne figure dans aucune composition de ces fichiers et "
             u"n'est pas "
             "une classe de praxo-classes.tsv : cette ligne ne jouerait pour aucun produit\n"_s,
             u"  ligne 6, erreur : clairance « 300 » hors des valeurs admises (1 à 150 ml/min) : ligne non reprise\n"_s,
             u"  ligne 7, avertissement : « metformine » déjà limitée ligne 4 : la limite la plus haute compte\n"_s,
             u"praxo-interactions.tsv : table de l'échantillon livré avec Praxo, édition octobre 2026"_s,
             u"Résultat : 3 erreurs, "_s, u"Corrigez les erreurs avant d'importer."_s})
            QVERIFY2(report.contains(part), qPrintable(part + u"\n"_s + report));
        QCOMPARE(druglibtest::readBytes(m_home.filePath(u"Praxo/drugs.sqlite"_s)), before);

        // A missing folder makes the check fail with 1 and a sentence saying it could not be done.
        tool.start(QStringLiteral(PRAXO_VDL_IMPORT), {u"--check"_s, dir.filePath(u"absent"_s)});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(QString::fromUtf8(tool.readAllStandardOutput()).contains(u"Vérification impossible"_s));
    }

    // Presentations no longer marketed stay out of a search that finds marketed ones; alone, they come
    // marked.
    void search_withdrawnPresentations()
    {
        // Adds a second presentation of an existing product whose status is a stop of marketing.
        // It is imported into the TVS file so the main base stays as it is.
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"bdpm"_s);
        QVERIFY(druglibtest::copySample(folder));
        QVERIFY(druglibtest::appendTo(
            folder + u"/CIS_CIP_bdpm.txt"_s,
            "90000061\t9006102\tplaquette(s) de 20 comprim\xc3\xa9(s)\tPr\xc3\xa9sentation "
            "active\tD\xc3\xa9"
            "claration d'arr\xc3\xaa"
            "t de commercialisation\t01/01/2020\n"));
        const QString tvs = m_home.filePath(u"Praxo/drugs-tvs.sqlite"_s);
        QCOMPARE(import(folder, tvs), 0);
        QCOMPARE(VDL_Ini("TVS"), 1);
        // The marketed presentation found by the same search hides the withdrawn one.
        QCOMPARE(cip7sOf(text(VDL_GetProducts("ibud", 1, 64, 0))), QStringList{u"9006101"_s});
        // When only a withdrawn presentation matches, it is returned with its status in brackets
        // before the presentation text.
        QCOMPARE(text(VDL_GetProducts("furos", 1, 64, 0)),
                 u"900002119021101 FUROSÉDÉMO 40 mg, comprimé sécable: [Arrêt de commercialisation (le "
                 "médicament n'a plus d'autorisation)] plaquette(s) PVC aluminium de 30 comprimé(s)\n"_s);
        // Still known to the checks and the sheet.
        QVERIFY(text(VDL_Doc("9006102", 2, 8)).contains(u"<h1>IBUD&#201;MO 400 mg"_s));
        // Removing the TVS file afterwards leaves later tests without a TVS base.
        QFile::remove(tvs);
    }

    // VDL_GetCIPGenGroup answers tab-separated fields, and field 3 names a generic of the
    // product's group. A group holding only the princeps or only generics, no group at all, or an
    // unknown code gets the no-answer text.
    void generic_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("generic"); // fourth field, or the whole answer
        QTest::newRow("princeps") << QByteArray("9001101") << u"PARACÉTAMOL ALPHADÉMO 1 g, comprimé"_s;
        QTest::newRow("generic, another generic")
            << QByteArray("9001201") << u"PARACÉTAMOL BÊTADÉMO 1 g, comprimé effervescent sécable"_s;
        QTest::newRow("two references, one absent")
            << QByteArray("9010101") << u"OMÉPRAZOLE ALPHADÉMO 20 mg, gélule gastro-résistante"_s;
        QTest::newRow("group of the princeps alone") << QByteArray("9001401") << kNoAnswer;
        QTest::newRow("only generic, princeps absent") << QByteArray("9003301") << kNoAnswer;
        QTest::newRow("no group") << QByteArray("9005101") << kNoAnswer;
        QTest::newRow("unknown product") << QByteArray("1234567") << kNoAnswer;
    }
    void generic()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, generic);
        // A row expecting no answer compares the whole answer; any other row compares only field
        // 3.
        const QString answer = text(VDL_GetCIPGenGroup(code.constData()));
        if (generic == kNoAnswer)
            QCOMPARE(answer, kNoAnswer);
        else
            QCOMPARE(answer.section(u'\t', 3, 3), generic);
    }

    // The list is the concatenated CIP7s of the prescription, including the product being added.
    // For example, "90051019004101" is 9005101 followed by 9004101. The first argument is the
    // lowest level reported. Field 2 holds the added product's side and field 3 the other side.
    void interactions_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("expected"); // fields 0, 2 and 3 joined by '|', or the whole answer
        QTest::newRow("statin added after a macrolide")
            << 8 << QByteArray("9004101") << QByteArray("90051019004101")
            << u"8|SIMVASTATINE|CLARITHROMYCINE"_s;
        QTest::newRow("macrolide added after a statin")
            << 8 << QByteArray("9005101") << QByteArray("90041019005101")
            << u"8|CLARITHROMYCINE|SIMVASTATINE"_s;
        QTest::newRow("through a salt and a conversion mark")
            << 8 << QByteArray("9005201") << QByteArray("90042019005201")
            << u"8|ÉRYTHROMYCINE|SIMVASTATINE"_s;
        QTest::newRow("class on the other side") << 8 << QByteArray("9008101") << QByteArray("90071019008101")
                                                 << u"8|MICONAZOLE|ANTIVITAMINES K"_s;
        QTest::newRow("class on the added side") << 8 << QByteArray("9007201") << QByteArray("90081019007201")
                                                 << u"8|ANTIVITAMINES K|MICONAZOLE"_s;
        QTest::newRow("class with itself")
            << 6 << QByteArray("9006301") << QByteArray("90061019006301")
            << u"6|ANTI-INFLAMMATOIRES NON STÉROÏDIENS|ANTI-INFLAMMATOIRES NON STÉROÏDIENS"_s;
        // The pair between two members of the same class is level 6, so asking for 8 reports
        // nothing. Likewise the level 4 pair is found at 4 but not at 6.
        QTest::newRow("below the level asked")
            << 8 << QByteArray("9006301") << QByteArray("90061019006301") << kNoInteraction;
        QTest::newRow("level 4 reached") << 4 << QByteArray("9001101") << QByteArray("90071019001101")
                                         << u"4|PARACÉTAMOL|ANTIVITAMINES K"_s;
        QTest::newRow("level 4 not reached at 6")
            << 6 << QByteArray("9001101") << QByteArray("90071019001101") << kNoInteraction;
        // Asked at level 2, a pair listed at several levels is reported once, at its highest, 8.
        QTest::newRow("pair at several levels counts at its highest")
            << 2 << QByteArray("9015101") << QByteArray("90071019015101")
            << u"8|ACIDE ACÉTYLSALICYLIQUE|ANTIVITAMINES K"_s;
        QTest::newRow("strongest of the list")
            << 2 << QByteArray("9007101") << QByteArray("9001101900610190081019007101")
            << u"8|ANTIVITAMINES K|MICONAZOLE"_s;
        // The same specialty twice, or the product alone, gives no pair to check.
        QTest::newRow("same specialty twice")
            << 2 << QByteArray("9006101") << QByteArray("90061019006101") << kNoInteraction;
        QTest::newRow("nothing else prescribed")
            << 2 << QByteArray("9004101") << QByteArray("9004101") << kNoInteraction;
        // An empty product code answers no interaction. A code absent from the base gives a level
        // 0 record naming the product and the base.
        QTest::newRow("no product code") << 8 << QByteArray("") << QByteArray("9004101") << kNoInteraction;
        QTest::newRow("product absent from the base") << 8 << QByteArray("9999999") << QByteArray("9999999")
                                                      << u"0|Produit 9999999|base des médicaments"_s;
    }
    // Any answer other than no interaction must be exactly one line ending in a newline, with 12
    // tab-separated fields.
    void interactions()
    {
        QFETCH(int, level);
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, list);
        QFETCH(QString, expected);
        const QString answer = text(VDL_Iam1(level, code.constData(), list.constData()));
        if (expected == kNoInteraction) {
            QCOMPARE(answer, kNoInteraction);
            return;
        }
        QVERIFY(answer.endsWith(u'\n'));
        QCOMPARE(answer.count(u'\n'), 1);
        const QStringList fields = answer.chopped(1).split(u'\t');
        QCOMPARE(fields.size(), 12);
        QCOMPARE(QStringList({fields.at(0), fields.at(2), fields.at(3)}).join(u'|'), expected);
    }

    // Checks that fields 1 to 4 read as a sentence: the level label, the two sides and the risk.
    // Fields 6 and 8 hold the added and the other product's codes.
    void interaction_recordReadsAsASentence()
    {
        const QString answer = text(VDL_Iam1(8, "9004101", "90051019004101"));
        const QStringList f = answer.chopped(1).split(u'\t');
        QCOMPARE(
            u"Contre-indication: "_s + f.at(2) + u"-"_s + f.at(3) + u": "_s + f.at(4),
            u"Contre-indication: SIMVASTATINE-CLARITHROMYCINE: Risque majoré d'effets indésirables "
            "concentration-dépendants à type de rhabdomyolyse (diminution du métabolisme hépatique de la "
            "simvastatine)."_s);
        QCOMPARE(f.at(1), u"Contre-indication"_s);
        QCOMPARE(f.at(6), u"9004101"_s);
        QCOMPARE(f.at(8), u"9005101"_s);
        // Field 10 is 1 for a prescription of two codes and 3 for a list of four codes.
        QCOMPARE(f.at(10), u"1"_s);
        QCOMPARE(text(VDL_Iam1(2, "9007101", "9001101900610190081019007101")).split(u'\t').at(10), u"3"_s);
    }

    // The kind column picks which alert is asked for. An alert counts as raised when the answer
    // differs from the no-answer text.
    void alerts_data()
    {
        QTest::addColumn<QByteArray>("codes");
        QTest::addColumn<int>("weeks");
        QTest::addColumn<float>("clearance");
        QTest::addColumn<QStringList>("allergies");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("alert");
        const QStringList none;
        QTest::newRow("kidney below the limit")
            << QByteArray("9003101") << 0 << 29.5f << none << u"rein"_s << true;
        QTest::newRow("kidney at the limit")
            << QByteArray("9003101") << 0 << 30.0f << none << u"rein"_s << false;
        QTest::newRow("kidney not known") << QByteArray("9003101") << 0 << 0.0f << none << u"rein"_s << false;
        QTest::newRow("kidney, salt and base in the composition")
            << QByteArray("9012101") << 0 << 25.0f << none << u"rein"_s << true;
        // With clearance 10, the first product has a renal limit but the last one does not, and
        // only the last product is checked.
        QTest::newRow("kidney, only the last product counts")
            << QByteArray("90031019001101") << 0 << 10.0f << none << u"rein"_s << false;
        QTest::newRow("pregnancy from week 1")
            << QByteArray("9013101") << 1 << 0.0f << none << u"grossesse"_s << true;
        QTest::newRow("not pregnant")
            << QByteArray("9013101") << 0 << 0.0f << none << u"grossesse"_s << false;
        // The class applies from week 24: week 23 gives no alert and week 24 does.
        QTest::newRow("class from week 24, at 23")
            << QByteArray("9006101") << 23 << 0.0f << none << u"grossesse"_s << false;
        QTest::newRow("class from week 24, at 24")
            << QByteArray("9006101") << 24 << 0.0f << none << u"grossesse"_s << true;
        QTest::newRow("allergy term to a class")
            << QByteArray("9002101") << 0 << 0.0f << QStringList{u"Allergie à la pénicilline (urticaire)"_s}
            << u"allergie"_s << true;
        QTest::newRow("allergy term, product without it")
            << QByteArray("9005101") << 0 << 0.0f << QStringList{u"Allergie à la pénicilline (urticaire)"_s}
            << u"allergie"_s << false;
        QTest::newRow("allergy plural, second line")
            << QByteArray("9014101") << 0 << 0.0f << QStringList{u"rhume des foins"_s, u"SULFAMIDES"_s}
            << u"allergie"_s << true;
        QTest::newRow("allergy to a substance of our tables")
            << QByteArray("9002301") << 0 << 0.0f << QStringList{u"amoxicilline"_s} << u"allergie"_s << true;
        QTest::newRow("allergy to a substance of the compositions only")
            << QByteArray("9002301") << 0 << 0.0f << QStringList{u"acide clavulanique"_s} << u"allergie"_s
            << true;
        QTest::newRow("same substance, product without it")
            << QByteArray("9002101") << 0 << 0.0f << QStringList{u"acide clavulanique"_s} << u"allergie"_s
            << false;
        QTest::newRow("substance written without its salt")
            << QByteArray("9017101") << 0 << 0.0f << QStringList{u"Lévothyroxine"_s} << u"allergie"_s << true;
        // An allergy line that matches nothing still gets an answer saying it was not checked,
        // which counts as an alert here. A blank line gets none.
        QTest::newRow("nothing recognised: said not checked")
            << QByteArray("9002101") << 0 << 0.0f << QStringList{u"rhume des foins"_s} << u"allergie"_s
            << true;
        QTest::newRow("blank allergy line")
            << QByteArray("9002101") << 0 << 0.0f << QStringList{u"  "_s} << u"allergie"_s << false;
        // An allergy written as a brand also matches other products containing that brand's
        // substance, but not products without it.
        QTest::newRow("brand, its own product")
            << QByteArray("9002102") << 0 << 0.0f << QStringList{u"allergie Amoxidémo"_s} << u"allergie"_s
            << true;
        QTest::newRow("brand, another product of its substance")
            << QByteArray("9002301") << 0 << 0.0f << QStringList{u"Allergie : AMOXIDEMO (oedème)"_s}
            << u"allergie"_s << true;
        QTest::newRow("brand, a product without its substance")
            << QByteArray("9005101") << 0 << 0.0f << QStringList{u"allergie Amoxidémo"_s} << u"allergie"_s
            << false;
    }
    // Each row builds a fresh profile and check through checkFor, then asks for one kind of alert.
    void alerts()
    {
        QFETCH(QByteArray, codes);
        QFETCH(int, weeks);
        QFETCH(float, clearance);
        QFETCH(QStringList, allergies);
        QFETCH(QString, kind);
        QFETCH(bool, alert);
        const int ordo = checkFor(codes, weeks, clearance, allergies);
        QVERIFY(ordo > 0);
        const QString answer = text(kind == u"rein"        ? VDL_GetAlertOnInsuffRenale(ordo)
                                    : kind == u"grossesse" ? VDL_GetAlertOnPregnancy(ordo)
                                                           : VDL_GetAlertOnAllergies(ordo));
        QCOMPARE(answer != kNoAnswer, alert);
        // Alert texts must be a single line with no tabs.
        QVERIFY(!answer.contains(u'\n') && !answer.contains(u'\t'));
    }

    // Gets one check per case through checkFor, each of which releases the previous profile and
    // check.
    void alertTexts()
    {
        int ordo = checkFor("9003101", 0, 29.0f);
        // When the clearance is known, the renal alert names the product, the substance, the limit
        // and the patient's clearance, then adds the table's remark.
        QCOMPARE(text(VDL_GetAlertOnInsuffRenale(ordo)),
                 u"METFODÉMO 850 mg, comprimé pelliculé : METFORMINE contre-indiqué si la clairance est "
                 u"inférieure à 30 "
                 "ml/min (clairance du patient : 29 ml/min). Contre-indiquée si le débit de filtration "
                 "glomérulaire est "
                 "inférieur à 30 ml/min."_s);
        // With no clearance known there is no alert, but the limit that could not be checked is answered.
        const QString limit =
            u"METFODÉMO 850 mg, comprimé pelliculé : METFORMINE contre-indiqué si la clairance "
            u"est inférieure à 30 ml/min. Contre-indiquée si le débit de filtration glomérulaire "
            u"est inférieur à 30 ml/min."_s;
        // With the clearance not known, or above the limit as at 45, there is no alert, but
        // VDL_GetRenalLimit still gives the limit without the patient's value.
        ordo = checkFor("9003101", 0, 0.0f);
        QCOMPARE(text(VDL_GetAlertOnInsuffRenale(ordo)), kNoAnswer);
        QCOMPARE(text(VDL_GetRenalLimit(ordo)), limit);
        QCOMPARE(text(VDL_GetRenalLimit(checkFor("9003101", 0, 45.0f))), limit);
        // A product with no renal limit, or handle 0, gets the no-answer text.
        QCOMPARE(text(VDL_GetRenalLimit(checkFor("9001401", 0, 0.0f))), kNoAnswer);
        QCOMPARE(text(VDL_GetRenalLimit(0)), kNoAnswer);
        ordo = checkFor("9006101", 30);
        QVERIFY(text(VDL_GetAlertOnPregnancy(ordo)).contains(u"toxicité fœtale"_s));
        // An allergy lookup answers code, the normalised term and the label as three tab-separated
        // fields. A recognised term has a code starting with 'T'.
        const QString code = text(VDL_GetAllergySubstances(cp1252(u"allergie pénicilline"_s).constData()));
        QCOMPARE(code.split(u'\t').size(), 3);
        QVERIFY(code.startsWith(u'T'));
        QCOMPARE(code.section(u'\t', 1), u"pénicilline\tPÉNICILLINES"_s);
        // A blank line gets the all-zero code, an empty term and the no-answer text.
        QCOMPARE(text(VDL_GetAllergySubstances(" \t ")), u"00000000\t\tPas de réponse"_s);

        // A line matching nothing keeps a code of its own, the same each time, and the check names it.
        const QString unknown = text(VDL_GetAllergySubstances("rhume des  foins"));
        QVERIFY(unknown.startsWith(u'U'));
        QCOMPARE(unknown.section(u'\t', 1), u"rhume des foins\tallergie non reconnue, non vérifiée"_s);
        QCOMPARE(text(VDL_GetAllergySubstances("rhume des foins")), unknown);
        QVERIFY(text(VDL_GetAllergySubstances("eczéma au nickel")).left(8) != unknown.left(8));
        // Both allergy lines stay on the profile. The alert names the recognised one with its
        // class, then lists the unrecognised one as not checked.
        ordo = checkFor("9002101", 0, 0, {u"rhume des foins"_s, u"pénicilline"_s});
        QCOMPARE(
            text(VDL_GetAlertOnAllergies(ordo)),
            u"AMOXIDÉMO 1 g, comprimé dispersible : allergie « pénicilline » (PÉNICILLINES) ; allergie non "
            "reconnue, non vérifiée : « rhume des foins »"_s);

        // A brand name gets a 'B' code and the label "spécialité". Its alert on another product
        // names the brand and that product's substance.
        const QString brand = text(VDL_GetAllergySubstances(cp1252(u"allergie Amoxidémo"_s).constData()));
        QCOMPARE(brand.left(1), u"B"_s);
        QCOMPARE(brand.section(u'\t', 1), u"AMOXIDÉMO\tspécialité"_s);
        ordo = checkFor("9002201", 0, 0, {u"allergie Amoxidémo"_s});
        QCOMPARE(text(VDL_GetAlertOnAllergies(ordo)),
                 u"AMOXICILLINE ALPHADÉMO 1 g, comprimé dispersible : allergie « AMOXIDÉMO » (AMOXICILLINE "
                 "TRIHYDRATÉE)"_s);
        // A substance sharing its name with the start of a brand stays the substance.
        QVERIFY(text(VDL_GetAllergySubstances("amoxicilline")).startsWith(u'A'));
    }

    // Checks what happens to handles after the profiles or checks they rest on are released.
    void handles_releasedProfilesAndStaleHandles()
    {
        VDL_ReleaseAllPatients(1);
        VDL_ReleaseAllOrdos();
        const int profile = VDL_CreatePatient("M", 70, 170, 80, 0, 20.0f);
        const int ordo = VDL_CreateOrdo(profile, "9003101", 1, 0);
        // After all profiles are released, the check made earlier still gives its renal alert:
        // clearance 20 is below the limit of 30.
        VDL_ReleaseAllPatients(1);
        // A check keeps the profile it was made with.
        QVERIFY(text(VDL_GetAlertOnInsuffRenale(ordo)) != kNoAnswer);
        // The released profile handle is refused with 0 both for a new check and for allergies.
        QCOMPARE(VDL_CreateOrdo(profile, "9003101", 1, 0), 0);
        QCOMPARE(VDL_SetPatientAllergies(profile, "T0000001", "NULL"), 0);
        // A new profile gets a handle different from the released profile's and from the check's.
        const int next = VDL_CreatePatient("M", 70, 170, 80, 0, 20.0f);
        QVERIFY(next != profile && next != ordo);
        // Attaching the all-zero code is refused with 0 even on a live profile.
        QCOMPARE(VDL_SetPatientAllergies(next, "00000000", "NULL"), 0);
        VDL_ReleaseAllOrdos();
        // Once checks are released, the old check handle, handle 0, and a check made from an empty
        // product list all get the no-answer text.
        QCOMPARE(text(VDL_GetAlertOnInsuffRenale(ordo)), kNoAnswer);
        QCOMPARE(text(VDL_GetAlertOnAllergies(0)), kNoAnswer);
        QCOMPARE(text(VDL_GetAlertOnPregnancy(VDL_CreateOrdo(next, "", 1, 0))), kNoAnswer);
    }
};

// Runs the tests without a GUI application. The moc include is needed because the class with
// Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestVdlApi)
#include "tst_vdlapi.moc"
