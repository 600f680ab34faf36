// What the library gives a prescription through its C interface: the common-name wording of each product and
// the alert for an active substance prescribed twice. The wording is checked on rows of the agency's own
// files (written here as a small BDPM folder) and on the sample folder shipped with Praxo.
#include "druglib/ImportCommand.h"
#include "druglib/vdl.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Turns an answer from the C interface into a QString by reading its bytes as windows-1252, so
// every expected wording below is compared as text and not as bytes.
QString text(const char *answer)
{
    QStringDecoder decode("windows-1252");
    return decode(QByteArrayView(answer));
}

// The wording expected whenever the library has nothing to give: an unknown product, no open
// database, no shared substance, or a check id it does not know.
const QString kNoAnswer = u"Pas de réponse"_s;

// Rows of the agency's files for five products, as published (UTF-8, tab-separated); EFFERALGAN and the
// AMLODIPINE DÉMO maleate are ours, to meet DOLIPRANE and AMLOR on their substance. The presentation codes
// are the fixture's own.
const char *const kSpecialties =
    "60234100\tDOLIPRANE 1000 mg, comprimé\tcomprimé\torale\tAutorisation active\tProcédure nationale\t"
    "Commercialisée\t09/07/2002\t\t\t OPELLA HEALTHCARE FRANCE\tNon\n"
    "61052830\tGLUCOPHAGE 1000 mg, comprimé pelliculé sécable\tcomprimé pelliculé sécable\torale\t"
    "Autorisation active\tProcédure nationale\tCommercialisée\t26/11/1997\t\t\t MERCK SANTE\tNon\n"
    "63458349\tAMLOR 5 mg, gélule\tgélule\torale\tAutorisation active\tProcédure nationale\tCommercialisée\t"
    "19/03/1990\t\t\t VIATRIS SANTE\tNon\n"
    "64755969\tKARDEGIC 75 mg, poudre pour solution buvable en sachet-dose\tpoudre pour solution buvable\t"
    "orale\tAutorisation active\tProcédure nationale\tCommercialisée\t25/06/1998\t\t\t SANOFI WINTHROP "
    "INDUSTRIE\tNon\n"
    "66053338\tAUGMENTIN 1 g/125 mg ADULTES, poudre pour suspension buvable en sachet-dose (rapport "
    "amoxicilline/acide clavulanique : 8/1)\tpoudre pour suspension buvable\torale\tAutorisation active\t"
    "Procédure nationale\tCommercialisée\t23/02/1994\t\t\t GLAXOSMITHKLINE\tNon\n"
    "69990001\tEFFERALGAN 1 g, comprimé effervescent sécable\tcomprimé effervescent sécable\torale\t"
    "Autorisation active\tProcédure nationale\tCommercialisée\t01/01/2000\t\t\t UPSA\tNon\n"
    "69990002\tAMLODIPINE DÉMO 5 mg, comprimé\tcomprimé\torale\tAutorisation active\tProcédure nationale\t"
    "Commercialisée\t01/01/2000\t\t\t DÉMO\tNon\n";

// The second column is the seven-digit presentation code the tests pass to the library. The first
// column ties each presentation to its row in kSpecialties.
const char *const kPresentations =
    "60234100\t6023401\tplaquette(s) PVC aluminium de 8 comprimé(s)\tPrésentation active\t"
    "Déclaration de commercialisation\t01/01/2003\t3400960234019\toui\t65%\t1,16\t2,18\t1,02\t\n"
    "61052830\t6105201\tplaquette(s) PVC aluminium de 30 comprimé(s)\tPrésentation active\t"
    "Déclaration de commercialisation\t01/01/2003\t3400961052018\toui\t65%\t2,10\t3,12\t1,02\t\n"
    "63458349\t6345801\tplaquette(s) PVC aluminium de 30 gélule(s)\tPrésentation active\t"
    "Déclaration de commercialisation\t01/01/2003\t3400963458016\toui\t65%\t2,50\t3,52\t1,02\t\n"
    "64755969\t6475501\t30 sachet(s)-dose(s) papier aluminium polyéthylène de 153,45 mg\tPrésentation "
    "active\t"
    "Déclaration de commercialisation\t12/03/1999\t3400964755013\toui\t65%\t1,79\t2,81\t1,02\t\n"
    "66053338\t6605301\t8 sachet(s)-dose(s) papier aluminium\tPrésentation active\t"
    "Déclaration de commercialisation\t01/01/2003\t3400966053018\toui\t65%\t3,40\t4,42\t1,02\t\n"
    "69990001\t6999001\t1 tube(s) polypropylène de 8 comprimé(s)\tPrésentation active\t"
    "Déclaration de commercialisation\t01/01/2003\t3400969990013\toui\t65%\t1,16\t2,18\t1,02\t\n"
    "69990002\t6999002\tplaquette(s) PVC aluminium de 30 comprimé(s)\tPrésentation active\t"
    "Déclaration de commercialisation\t01/01/2003\t3400969990020\toui\t65%\t2,50\t3,52\t1,02\t\n";

// Lines sharing a number in the eighth column describe the same moiety, as SA and FT. For
// AUGMENTIN, moiety 1 pairs AMOXICILLINE TRIHYDRATÉE with AMOXICILLINE ANHYDRE 1000 mg. Moiety 2
// pairs CLAVULANATE DE POTASSIUM with ACIDE CLAVULANIQUE 125,00 mg.
const char *const kCompositions =
    "60234100\tcomprimé\t02202\tPARACÉTAMOL\t1000 mg\tun comprimé\tSA\t1\t\n"
    "61052830\tcomprimé\t04263\tMETFORMINE BASE\t780 mg\tun comprimé\tFT\t1\t\n"
    "61052830\tcomprimé\t04264\tCHLORHYDRATE DE METFORMINE\t1000 mg\tun comprimé\tSA\t1\t\n"
    "63458349\tgélule\t29463\tAMLODIPINE\t5 mg\tune gélule\tFT\t1\t\n"
    "63458349\tgélule\t29464\tBÉSILATE D'AMLODIPINE\t6,944 mg\tune gélule\tSA\t1\t\n"
    "64755969\tpoudre\t00005\tACIDE ACÉTYLSALICYLIQUE\t75 mg\tun sachet-dose\tFT\t1\t\n"
    "64755969\tpoudre\t03107\tDL-LYSINE (ACÉTYLSALICYLATE DE)\t135 mg\tun sachet-dose\tSA\t1\t\n"
    "66053338\tpoudre\t00340\tAMOXICILLINE TRIHYDRATÉE\t\tun sachet-dose\tSA\t1\t\n"
    "66053338\tpoudre\t00341\tAMOXICILLINE ANHYDRE\t1000 mg\tun sachet-dose\tFT\t1\t\n"
    "66053338\tpoudre\t00342\tCLAVULANATE DE POTASSIUM\t\tun sachet-dose\tSA\t2\t\n"
    "66053338\tpoudre\t00343\tACIDE CLAVULANIQUE\t125,00 mg\tun sachet-dose\tFT\t2\t\n"
    "69990001\tcomprimé\t02202\tPARACÉTAMOL\t1 g\tun comprimé\tSA\t1\t\n"
    "69990002\tcomprimé\t29465\tMALÉATE D'AMLODIPINE\t6,42 mg\tun comprimé\tSA\t1\t\n";

// Group labels are written as the agency does. The expected wordings for GLUCOPHAGE and AMLOR keep
// the label's text before " - " as the common name.
const char *const kGroups =
    "33\tMETFORMINE (CHLORHYDRATE DE) 1000 mg - GLUCOPHAGE 1000 mg, comprimé pelliculé "
    "sécable.\t61052830\t0\t1\n"
    "468\tAMLODIPINE (BESILATE D') 5 mg - AMLOR 5 mg, gélule.\t63458349\t0\t1\n"
    "159\tAMOXICILLINE TRIHYDRATÉE équivalant à AMOXICILLINE ANHYDRE 1 g + CLAVULANATE DE POTASSIUM "
    "équivalant à "
    "ACIDE CLAVULANIQUE 125 mg - AUGMENTIN 1 g/125 mg ADULTES, poudre pour suspension buvable en sachet-dose."
    "\t66053338\t0\t1\n";

// Succeeds only if the file opens and every byte is written. qstrlen leaves out the terminating
// NUL, so the files hold exactly the UTF-8 rows.
bool write(const QString &path, const char *content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == qint64(qstrlen(content));
}

// Collects the import's output in a string and prints it only when the import fails, so passing
// runs stay quiet.
int import(const QString &folder, const QString &target)
{
    QString log;
    QTextStream out(&log);
    const int rc = praxo::druglib::runImportCommand(folder, target, out);
    if (rc != 0)
        qWarning().noquote() << log;
    return rc;
}

} // namespace

class TestVdlPrescribing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Path of the SQLite file imported from the agency rows. It is set in initTestCase and read by
    // open() for the "agency" rows.
    QString m_agencyRows; // the database imported from the rows above

    // "agency": the database of the agency's rows; "sample": the sample folder's.
    void open(const QString &base)
    {
        // Any other base unsets the variable; the "sample" rows then expect the database that
        // initTestCase imported from the sample folder with an empty target.
        if (base == u"agency")
            qputenv("PRAXO_DRUGDB", m_agencyRows.toUtf8());
        else
            qunsetenv("PRAXO_DRUGDB");
        // Called on every row because rows switch between the two databases, and
        // commonName_noDatabase closes the library in between.
        QCOMPARE(VDL_Ini("VCD"), 1);
    }

    // A check of `codes` for a new profile, as the companion makes it when a product is added.
    static int checkFor(const QByteArray &codes)
    {
        // Releasing every patient and check first keeps earlier rows from leaving profiles or
        // checks that could alter this row's alert.
        VDL_ReleaseAllPatients(1);
        VDL_ReleaseAllOrdos();
        // `codes` is a run of seven-character presentation codes: "60234016999001" is 6023401
        // followed by 6999001. The returned check id is what duplicateSubstance passes to the
        // alert.
        return VDL_CreateOrdo(VDL_CreatePatient("F", 40, 0, 0, 0, 0), codes.constData(), 1, 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The home and config locations point inside the temporary directory, and the two database
        // variables are cleared, so the surroundings of the run do not pick the database.
        qputenv("PRAXO_HOME", m_home.filePath(u"Praxo"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
        qunsetenv("PRAXO_DRUGDB_TVS");
        qunsetenv("PRAXO_DRUGDB");
        // The sample folder is imported first, with no target; the "sample" rows read this import.
        QCOMPARE(import(QStringLiteral(PRAXO_SAMPLE_DIR), QString()), 0);

        const QString folder = m_home.filePath(u"agency"_s);
        // Writes the rows under the file names of the BDPM download, so the import reads them as
        // an agency folder.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(write(folder + u"/CIS_bdpm.txt"_s, kSpecialties));
        QVERIFY(write(folder + u"/CIS_CIP_bdpm.txt"_s, kPresentations));
        QVERIFY(write(folder + u"/CIS_COMPO_bdpm.txt"_s, kCompositions));
        QVERIFY(write(folder + u"/CIS_GENER_bdpm.txt"_s, kGroups));
        m_agencyRows = m_home.filePath(u"agency.sqlite"_s);
        // Imports the agency rows into their own file, which leaves the sample import in place.
        QCOMPARE(import(folder, m_agencyRows), 0);
    }

    void cleanupTestCase()
    {
        // Releases profiles and checks before closing, then clears the variable set by open().
        VDL_ReleaseAllPatients(1);
        VDL_ReleaseAllOrdos();
        VDL_Close();
        qunsetenv("PRAXO_DRUGDB");
    }

    void commonName_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("wording");
        const QString agency = u"agency"_s, sample = u"sample"_s;
        // DOLIPRANE has no group, so the wording is its single SA line with its dosage, then its
        // form.
        QTest::newRow("one SA line, no group")
            << agency << QByteArray("6023401") << u"PARACÉTAMOL 1000 mg, comprimé"_s;
        QTest::newRow("one moiety in a group: the group's common name")
            << agency << QByteArray("6105201")
            << u"METFORMINE (CHLORHYDRATE DE) 1000 mg, comprimé pelliculé sécable"_s;
        // Group 468 spells BESILATE without an accent, and the wording keeps it that way instead
        // of using BÉSILATE from the composition.
        QTest::newRow("group label without accents, kept as written")
            << agency << QByteArray("6345801") << u"AMLODIPINE (BESILATE D') 5 mg, gélule"_s;
        // KARDEGIC's FT line ACIDE ACÉTYLSALICYLIQUE 75 mg wins over the SA line DL-LYSINE 135 mg.
        // The form comes from the form column, so "en sachet-dose" from the title is dropped.
        QTest::newRow("FT over SA, the form without its container")
            << agency << QByteArray("6475501")
            << u"ACIDE ACÉTYLSALICYLIQUE 75 mg, poudre pour solution buvable"_s;
        // Each moiety gives its FT: AMOXICILLINE ANHYDRE 1000 mg and ACIDE CLAVULANIQUE 125,00 mg,
        // which becomes 125 mg. The two are joined with " + ".
        QTest::newRow("two moieties of a group: each FT, zero decimals dropped")
            << agency << QByteArray("6605301")
            << u"AMOXICILLINE ANHYDRE 1000 mg + ACIDE CLAVULANIQUE 125 mg, poudre pour suspension buvable"_s;
        QTest::newRow("sample: princeps of a group")
            << sample << QByteArray("9001101") << u"PARACÉTAMOL 1000 mg, comprimé"_s;
        QTest::newRow("sample: generic of the group, its own form")
            << sample << QByteArray("9001301") << u"PARACÉTAMOL 1000 mg, comprimé effervescent sécable"_s;
        QTest::newRow("sample: two moieties outside any group")
            << sample << QByteArray("9002301")
            << u"AMOXICILLINE 1 g + ACIDE CLAVULANIQUE 125 mg, poudre pour suspension buvable"_s;
        QTest::newRow("sample: salt in the group label")
            << sample << QByteArray("9003101")
            << u"METFORMINE (CHLORHYDRATE DE) 850 mg, comprimé pelliculé"_s;
        QTest::newRow("sample: SA without dosage, FT with it")
            << sample << QByteArray("9005201") << u"ÉRYTHROMYCINE 500 mg, comprimé pelliculé"_s;
        QTest::newRow("sample: two SA lines")
            << sample << QByteArray("9014101")
            << u"SULFAMÉTHOXAZOLE 800 mg + TRIMÉTHOPRIME 160 mg, comprimé"_s;
        QTest::newRow("sample: the salt when there is no FT")
            << sample << QByteArray("9017101")
            << u"LÉVOTHYROXINE SODIQUE 100 microgrammes, comprimé sécable"_s;
        // A code in neither database gives kNoAnswer and not an empty string.
        QTest::newRow("unknown product") << sample << QByteArray("1234567") << kNoAnswer;
    }
    void commonName()
    {
        QFETCH(QString, base);
        QFETCH(QByteArray, code);
        QFETCH(QString, wording);
        open(base);
        QCOMPARE(text(VDL_GetCommonName(code.constData())), wording);
    }

    void commonName_noDatabase()
    {
        // QtTest runs this after every commonName row, so the library is closed here. The
        // duplicateSubstance rows reopen it through open().
        VDL_Close();
        QCOMPARE(text(VDL_GetCommonName("9001101")), kNoAnswer);
    }

    void duplicateSubstance_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QByteArray>("codes");
        QTest::addColumn<QString>("answer");
        const QString agency = u"agency"_s, sample = u"sample"_s;
        // The expected answer is the substance, then the product coded later, then the earlier
        // one. Swapping the codes, as in the next row, swaps the two names.
        QTest::newRow("DOLIPRANE then EFFERALGAN")
            << agency << QByteArray("60234016999001")
            << u"PARACÉTAMOL\tEFFERALGAN 1 g, comprimé effervescent sécable\tDOLIPRANE 1000 mg, comprimé"_s;
        QTest::newRow("EFFERALGAN then DOLIPRANE")
            << agency << QByteArray("69990016023401")
            << u"PARACÉTAMOL\tDOLIPRANE 1000 mg, comprimé\tEFFERALGAN 1 g, comprimé effervescent sécable"_s;
        // AMLODIPINE DÉMO has only the maleate SA line, and AMLOR has the AMLODIPINE FT line.
        // Coded in this order, the answer names AMLODIPINE.
        QTest::newRow("base of one, another salt of the other")
            << agency << QByteArray("69990026345801")
            << u"AMLODIPINE\tAMLOR 5 mg, gélule\tAMLODIPINE DÉMO 5 mg, comprimé"_s;
        // The same two products in the other order name MALÉATE D'AMLODIPINE. The substance in the
        // answer therefore follows the order of the codes.
        QTest::newRow("the salt alone against base and salt")
            << agency << QByteArray("63458016999002")
            << u"MALÉATE D'AMLODIPINE\tAMLODIPINE DÉMO 5 mg, comprimé\tAMLOR 5 mg, gélule"_s;
        // The same code twice still gives an alert, with the product named twice.
        QTest::newRow("the same product twice")
            << agency << QByteArray("60234016023401")
            << u"PARACÉTAMOL\tDOLIPRANE 1000 mg, comprimé\tDOLIPRANE 1000 mg, comprimé"_s;
        // The codes are KARDEGIC, DOLIPRANE, GLUCOPHAGE and EFFERALGAN. Only DOLIPRANE and
        // EFFERALGAN share a substance, so the other two do not appear in the answer.
        QTest::newRow("found among several, the others without it")
            << agency << QByteArray("6475501602340161052016999001")
            << u"PARACÉTAMOL\tEFFERALGAN 1 g, comprimé effervescent sécable\tDOLIPRANE 1000 mg, comprimé"_s;
        // Five presentations with no substance in common, including the maleate product without
        // AMLOR, give no alert.
        QTest::newRow("different substances")
            << agency << QByteArray("60234016105201647550166053016999002") << kNoAnswer;
        QTest::newRow("sample: one substance in a combination")
            << sample << QByteArray("90014019019101")
            << u"PARACÉTAMOL\tCODÉDÉMO 500 mg/30 mg, comprimé\tPARADÉMO 500 mg, gélule"_s;
        QTest::newRow("sample: one salt, two products")
            << sample << QByteArray("90031019003301")
            << u"METFORMINE\tMETFORMINE BÊTADÉMO 1000 mg, comprimé pelliculé sécable\tMETFODÉMO 850 mg, "
               u"comprimé pelliculé"_s;
        QTest::newRow("sample: a product alone") << sample << QByteArray("9001101") << kNoAnswer;
        // An unknown first code followed by a single known one leaves only one product, so there
        // is no alert.
        QTest::newRow("sample: unknown product before")
            << sample << QByteArray("12345679001101") << kNoAnswer;
    }
    void duplicateSubstance()
    {
        QFETCH(QString, base);
        QFETCH(QByteArray, codes);
        QFETCH(QString, answer);
        open(base);
        const int ordo = checkFor(codes);
        // The alert is only meaningful for a check the library accepted, so a non-positive id
        // fails the row before the alert is read.
        QVERIFY(ordo > 0);
        QCOMPARE(text(VDL_GetAlertOnDuplicateSubstance(ordo)), answer);
    }

    void duplicateSubstance_unknownCheck()
    {
        // The test never got this id from VDL_CreateOrdo, and the library is expected to give
        // kNoAnswer rather than an alert.
        QCOMPARE(text(VDL_GetAlertOnDuplicateSubstance(987654)), kNoAnswer);
    }
};

// Runs the tests with a non-GUI application object, because the C interface and the import need no
// widgets.
QTEST_GUILESS_MAIN(TestVdlPrescribing)
#include "tst_vdlprescribing.moc"
