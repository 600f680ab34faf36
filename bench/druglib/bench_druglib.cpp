// Benchmark of the drug library on generated files of the agency's full size, through the C interface.
// Usage: bench_druglib [work folder]   (default: a temporary folder, removed at the end)
#include "SampleStats.h"
#include "druglib/ImportCommand.h"
#include "druglib/vdl.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// These are the row counts of the generated files: specialties, presentations, composition rows,
// generic-group rows and prescription-condition rows.
constexpr int kSpecialties = 16'000;
constexpr int kPresentations = 21'000;
constexpr int kCompositions = 33'000;
constexpr int kGenericRows = 10'700;
constexpr int kConditions = 28'500;

// Substances of the shipped clinical tables, so that interactions and alerts are really looked up.
const QStringList kTableSubstances = {u"CHLORHYDRATE DE METFORMINE"_s,
                                      u"SIMVASTATINE"_s,
                                      u"CLARITHROMYCINE"_s,
                                      u"IBUPROFÈNE"_s,
                                      u"KÉTOPROFÈNE"_s,
                                      u"WARFARINE SODIQUE"_s,
                                      u"FLUINDIONE"_s,
                                      u"MICONAZOLE"_s,
                                      u"COLCHICINE"_s,
                                      u"PARACÉTAMOL"_s,
                                      u"OMÉPRAZOLE"_s,
                                      u"CLOPIDOGREL"_s,
                                      u"ISOTRÉTINOÏNE"_s,
                                      u"SULFAMÉTHOXAZOLE"_s,
                                      u"ACIDE ACÉTYLSALICYLIQUE"_s,
                                      u"AMOXICILLINE TRIHYDRATÉE"_s,
                                      u"DABIGATRAN ÉTEXILATE"_s};

// Draws words and bounded numbers from a generator seeded by the caller. The same seed gives the
// same sequence, so each run of the benchmark generates identical files.
class Generator
{
public:
    explicit Generator(quint32 seed) : m_random(seed) {}
    // Returns a value in [0, n). n must be positive, as QRandomGenerator::bounded requires.
    int below(int n) { return int(m_random.bounded(n)); }

    // Joins `syllables` parts, each drawn uniformly from the list. For example, word(2) could give
    // "PALI" or "TRIÏO".
    QString word(int syllables)
    {
        static const QStringList parts = {u"PA"_s, u"RA"_s,  u"DO"_s,  u"LI"_s,  u"MÉ"_s, u"TO"_s,  u"XA"_s,
                                          u"VI"_s, u"CÉ"_s,  u"NO"_s,  u"BU"_s,  u"FÈ"_s, u"TRI"_s, u"ZO"_s,
                                          u"LA"_s, u"QUI"_s, u"MO"_s,  u"SÉ"_s,  u"DI"_s, u"ÉN"_s,  u"KO"_s,
                                          u"GA"_s, u"PHI"_s, u"ROL"_s, u"TAN"_s, u"ÏO"_s, u"CŒ"_s};
        QString w;
        for (int i = 0; i < syllables; ++i)
            w += parts.at(below(int(parts.size())));
        return w;
    }

private:
    QRandomGenerator m_random;
};

// Writes the lines in one of two ways. With utf8 set, they are joined with LF and encoded as
// UTF-8. Otherwise they are joined with CRLF and encoded as windows-1252. In both cases a final
// line break is added. The function returns false only when the file cannot be opened for writing.
bool writeFile(const QString &path, const QStringList &lines, bool utf8)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (utf8) {
        f.write(lines.join(u'\n').toUtf8() + '\n');
    } else {
        QStringEncoder encode("windows-1252");
        f.write(encode(lines.join(u"\r\n"_s) + u"\r\n"_s));
    }
    return true;
}

// Collects what the timed calls later draw from: specialty names for searches, and presentation
// codes for prescriptions and drug sheets.
struct Generated
{
    QStringList names;            // every specialty name, for search texts
    std::vector<QString> cip7s;   // every presentation
    // Holds the presentations whose owning specialty received at least one substance from
    // kTableSubstances.
    std::vector<QString> checked; // presentations holding a substance of our tables
};

// Generates the five files in `folder` from a fixed seed and returns the names and codes the
// measures need. Compositions are built alongside the specialties, and presentations are built
// next, because they look up which specialties hold a table substance.
Generated generate(const QString &folder)
{
    Generator g(20261015);
    Generated out;
    QStringList substances;
    // Builds 2,500 invented substances of 3 to 5 syllables. One draw in four adds " SODIQUE" to
    // the name.
    for (int i = 0; i < 2500; ++i)
        substances.append(g.word(3 + g.below(3)) + (g.below(4) == 0 ? u" SODIQUE"_s : QString()));
    static const QStringList forms = {u"comprimé"_s,
                                      u"comprimé pelliculé"_s,
                                      u"gélule"_s,
                                      u"solution buvable"_s,
                                      u"comprimé effervescent sécable"_s,
                                      u"crème"_s};

    QStringList cis, cip, compo, gener, cpd;
    std::vector<QString> cisCodes;
    std::vector<bool> holdsTableSubstance;
    int compoRows = 0;
    for (int i = 0; i < kSpecialties; ++i) {
        // Specialty codes step by 37 from 60,000,000. For example, i = 2 gives 60000074.
        const QString code = QString::number(60'000'000 + i * 37);
        cisCodes.push_back(code);
        const QString form = forms.at(g.below(int(forms.size())));
        const bool generic = g.below(10) < 4;
        // The substance count is 1, plus 1 when i is a multiple of 3, plus 1 when i is a multiple
        // of 7. So i = 0 gives 3, i = 3 and i = 7 give 2, and i = 1 gives 1.
        const int substanceCount = 1 + (i % 3 == 0) + (i % 7 == 0);
        QStringList mine;
        bool table = false;
        for (int s = 0; s < substanceCount; ++s) {
            // One substance draw in ten takes a table substance, and that marks the specialty as
            // checked.
            if (g.below(10) == 0) {
                mine.append(kTableSubstances.at(g.below(int(kTableSubstances.size()))));
                table = true;
            } else {
                mine.append(substances.at(g.below(int(substances.size()))));
            }
        }
        holdsTableSubstance.push_back(table);
        const QString dosage = u"%1 mg"_s.arg(5 * (1 + g.below(200)));
        // A generic's name starts with its first substance followed by a two-syllable word. Any
        // other name is a word of 2 to 4 syllables. The dosage and form are added after it, as in
        // "<word> 40 mg, gélule".
        const QString name = (generic ? mine.first() + u' ' + g.word(2) : g.word(2 + g.below(3))) + u' ' +
                             dosage + u", "_s + form;
        out.names.append(name);
        cis.append(QStringList{code, name + u"  "_s, form, u"orale"_s, u"Autorisation active"_s,
                               u"Procédure nationale"_s, u"Commercialisée"_s, u"12/03/2015"_s, QString(),
                               QString(), u" LABORATOIRES "_s + g.word(3), u"Non"_s}
                       .join(u'\t'));
        // Composition rows stop at kCompositions, even in the middle of a specialty's substances.
        // The loop after this one tops the count up to the full number.
        for (int s = 0; s < substanceCount && compoRows < kCompositions; ++s, ++compoRows)
            compo.append(QStringList{code, form, QString::number(10'000 + g.below(90'000)), mine.at(s),
                                     dosage, u"un "_s + form, u"SA"_s, QString::number(s + 1), QString()}
                             .join(u'\t'));
    }
    // The last composition rows go to specialties with one substance, up to the full count.
    for (int i = 0; compoRows < kCompositions; i = (i + 11) % kSpecialties, ++compoRows)
        compo.append(QStringList{cisCodes[size_t(i)], u"comprimé"_s, u"99999"_s, substances.at(i % 2500),
                                 QString(), QString(), u"FT"_s, u"1"_s}
                         .join(u'\t'));
    // The first 16,000 presentations each go to the specialty with the same index, so every
    // specialty has at least one presentation. The remaining 5,000 go to specialties drawn at
    // random.
    for (int p = 0; p < kPresentations; ++p) {
        const int owner = p < kSpecialties ? p : g.below(kSpecialties);
        // Presentation codes step by 47 from 3,000,000 and stay seven digits long (the last is
        // 3,986,953). Later code relies on this length when it cuts the last product off a
        // prescription.
        const QString code = QString::number(3'000'000 + p * 47);
        out.cip7s.push_back(code);
        if (holdsTableSubstance[size_t(owner)])
            out.checked.push_back(code);
        // The 13-character code is "34009", then the seven-digit code, then "0". The price is
        // written with a comma and two digits, for example "12,05".
        cip.append(QStringList{cisCodes[size_t(owner)], code,
                               u"plaquette(s) PVC aluminium de %1 comprimé(s)"_s.arg(10 * (1 + g.below(10))),
                               u"Présentation active"_s, u"Déclaration de commercialisation"_s,
                               u"12/03/2015"_s, u"34009"_s + code + u"0"_s, u"oui"_s,
                               g.below(2) ? u"65%"_s : u"30 %"_s,
                               u"%1,%2"_s.arg(1 + g.below(2000)).arg(g.below(100), 2, 10, QChar(u'0')),
                               u"1,466,29"_s, u"1,02"_s, QString()}
                       .join(u'\t'));
    }
    // Groups hold three rows each (r / 3). The first row of a group gets type 0 and the other two
    // get type 1. The specialty of row r is (r * 13) % kSpecialties.
    for (int r = 0; r < kGenericRows; ++r) {
        const int group = r / 3;
        gener.append(QStringList{QString::number(group), u"GROUPE %1"_s.arg(group),
                                 cisCodes[size_t((r * 13) % kSpecialties)], r % 3 == 0 ? u"0"_s : u"1"_s,
                                 QString::number(r % 3 + 1)}
                         .join(u'\t'));
    }
    // The condition rows cycle through the specialties and alternate between "liste I" and "liste
    // II".
    for (int r = 0; r < kConditions; ++r)
        cpd.append(cisCodes[size_t(r % kSpecialties)] + (r % 2 ? u"\tliste I"_s : u"\tliste II"_s));

    // Only the presentation file is written as UTF-8. The other four are windows-1252 with CRLF
    // line ends.
    writeFile(folder + u"/CIS_bdpm.txt"_s, cis, false);
    writeFile(folder + u"/CIS_CIP_bdpm.txt"_s, cip, true);
    writeFile(folder + u"/CIS_COMPO_bdpm.txt"_s, compo, false);
    writeFile(folder + u"/CIS_GENER_bdpm.txt"_s, gener, false);
    writeFile(folder + u"/CIS_CPD_bdpm.txt"_s, cpd, false);
    return out;
}

// Time spent by this thread alone: on a busy machine, wall time also counts other programs' turns.
double threadCpuMs()
{
    // Reads the CPU clock of the calling thread and converts seconds and nanoseconds to
    // milliseconds.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

using praxo::bench::median;

// Takes its vector by value, so the caller's samples are left unchanged.
double percentile95(std::vector<double> v)
{
    return praxo::bench::percentile(std::move(v), 0.95);
}

// Prints the label padded to 58 columns, then the value, then "atteint" or "DÉPASSÉ" against the
// target. The outcome only affects the printed text, not the exit code.
void report(const char *what, double value, const char *unit, double target)
{
    std::printf("%-58s %9.3f %s   (objectif <= %g %s : %s)\n", what, value, unit, target, unit,
                value <= target ? "atteint" : "DÉPASSÉ");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    // A folder given as an argument is used and kept. Without it, the temporary folder is used and
    // removed at exit.
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString bdpm = work + u"/bdpm"_s;
    QDir().mkpath(bdpm);
    // Both environment changes are made before the import and VDL_Ini, so those calls see them.
    qputenv("PRAXO_HOME", (work + u"/Praxo"_s).toUtf8());
    qunsetenv("PRAXO_DRUGDB");

    QElapsedTimer timer;
    timer.start();
    const Generated data = generate(bdpm);
    std::printf("Fichiers générés en %.1f s : %d spécialités, %d présentations, %d lignes de composition\n",
                double(timer.elapsed()) / 1000, kSpecialties, kPresentations, kCompositions);

    QString log;
    QTextStream out(&log);
    timer.restart();
    // The import's messages are collected in a string and printed to stderr only when the import
    // returns non-zero.
    const int rc = praxo::druglib::runImportCommand(bdpm, QString(), out);
    const double importSeconds = double(timer.elapsed()) / 1000;
    if (rc != 0) {
        std::fprintf(stderr, "%s\n", qPrintable(log));
        return 1;
    }
    report("Import des fichiers complets", importSeconds, "s", 15);

    timer.restart();
    // VDL_Ini is treated as successful only when it returns 1.
    if (VDL_Ini("VCD") != 1) {
        std::fprintf(stderr, "Base non ouverte\n");
        return 1;
    }
    std::printf("%-58s %9.3f s\n", "Ouverture de la base (VDL_Ini)", double(timer.nsecsElapsed()) / 1e9);

    // Search texts as a doctor types them: 2 to 6 first letters of a name, some with accents dropped or
    // lower case, and a few that match nothing (the whole index is then read).
    QStringEncoder encode("windows-1252");
    std::vector<QByteArray> queries;
    QRandomGenerator random(7);
    // Each query is the first 2 to 6 letters of a random name. Every third query is lower-cased.
    // Every fiftieth is replaced by "zzqx", including i = 0, which was lower-cased first.
    for (int i = 0; i < 2000; ++i) {
        const QString name = data.names.at(random.bounded(int(data.names.size())));
        QString q = name.left(2 + random.bounded(5));
        if (i % 3 == 0)
            q = q.toLower();
        if (i % 50 == 0)
            q = u"zzqx"_s;
        // The query is sent as windows-1252 bytes, the same encoding as the generated files.
        queries.push_back(encode(q));
    }
    std::vector<double> searchMs, searchCpuMs;
    qint64 lines = 0;
    for (const QByteArray &q : queries) {
        timer.restart();
        // Both wall time and this thread's CPU time are taken around the single call. The gap
        // between the two shows time lost to other programs.
        const double cpu = threadCpuMs();
        const char *answer = VDL_GetProducts(q.constData(), 1, 64, 0);
        searchCpuMs.push_back(threadCpuMs() - cpu);
        searchMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Each newline in the answer is counted as one result line, which gives the average
        // printed below.
        for (const char *c = answer; *c; ++c)
            lines += *c == '\n';
    }
    report("VDL_GetProducts, médiane par appel", median(searchMs), "ms", 2);
    std::printf("%-58s %9.3f ms (%.1f lignes en moyenne)\n", "VDL_GetProducts, 95e centile",
                percentile95(searchMs), double(lines) / double(queries.size()));
    std::printf("%-58s %9.3f ms / %.3f ms\n", "VDL_GetProducts, temps CPU médian / 95e centile",
                median(searchCpuMs), percentile95(searchCpuMs));

    // Allergy lines as doctors write them: a brand, or words found nowhere. The first call also reads the
    // compositions' substances and the brands.
    timer.restart();
    // This first call is timed separately because it also reads the substances and brands. That
    // keeps the loading cost out of the per-line median.
    VDL_GetAllergySubstances("allergie au pollen");
    std::printf("%-58s %9.3f ms\n", "VDL_GetAllergySubstances, premier appel",
                double(timer.nsecsElapsed()) / 1e6);
    std::vector<double> allergyMs;
    int brands = 0;
    for (int i = 0; i < 500; ++i) {
        const QString name = data.names.at(random.bounded(int(data.names.size())));
        // One line in five is an unknown phrase. The others are "allergie " followed by the first
        // word of a generated name.
        const QString line =
            i % 5 == 0 ? u"rhume des foins n° %1"_s.arg(i) : u"allergie "_s + name.section(u' ', 0, 0);
        const QByteArray bytes = encode(line);
        timer.restart();
        const char *answer = VDL_GetAllergySubstances(bytes.constData());
        allergyMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        // An answer starting with 'B' is counted as a line recognised through a brand.
        brands += answer[0] == 'B';
    }
    report("VDL_GetAllergySubstances, médiane par ligne", median(allergyMs), "ms", 5);
    std::printf("%-58s %9.3f ms (%d lignes reconnues par une marque sur %zu)\n",
                "VDL_GetAllergySubstances, 95e centile", percentile95(allergyMs), brands, allergyMs.size());

    // A prescription of 10 products, the last one being added, for a profile with every check on.
    const int profile = VDL_CreatePatient("F", 67, 160, 58, 12, 25.0f);
    // The first 8 bytes of each allergy answer are used as the code given to the patient's
    // allergies.
    for (const char *allergy : {"allergie pénicilline", "sulfamides"}) {
        const QByteArray line = encode(QString::fromUtf8(allergy));
        const QByteArray code = QByteArray(VDL_GetAllergySubstances(line.constData())).left(8);
        VDL_SetPatientAllergies(profile, code.constData(), "NULL");
    }
    std::vector<double> checkMs, checkCpuMs;
    int interactions = 0, alerts = 0;
    for (int i = 0; i < 2000; ++i) {
        QByteArray list;
        // Even positions draw from all presentations and odd positions from the checked ones. The
        // ten seven-digit codes are concatenated without any separator.
        for (int p = 0; p < 10; ++p) {
            const auto &pool = p % 2 ? data.checked : data.cip7s;
            list += pool[size_t(random.bounded(int(pool.size())))].toLatin1();
        }
        // The last seven characters are the tenth code, which is checked for interactions against
        // the whole list.
        const QByteArray added = list.right(7);
        timer.restart();
        const double cpu = threadCpuMs();
        const int ordo = VDL_CreateOrdo(profile, list.constData(), 1, 0);
        const bool interaction =
            qstrcmp(VDL_Iam1(2, added.constData(), list.constData()), "Pas d'interaction.") != 0;
        int raised = 0;
        // Each alert whose text differs from the no-answer text counts as one raised alert, so a
        // check adds 0 to 3.
        raised += qstrcmp(VDL_GetAlertOnInsuffRenale(ordo), "Pas de r\xe9ponse") != 0;
        raised += qstrcmp(VDL_GetAlertOnPregnancy(ordo), "Pas de r\xe9ponse") != 0;
        raised += qstrcmp(VDL_GetAlertOnAllergies(ordo), "Pas de r\xe9ponse") != 0;
        checkCpuMs.push_back(threadCpuMs() - cpu);
        checkMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        interactions += interaction;
        alerts += raised;
        // All prescriptions are released after each check, so none pile up across the 2,000
        // rounds.
        VDL_ReleaseAllOrdos();
    }
    report("VDL_CreateOrdo + VDL_Iam1 + 3 alertes (10 produits), médiane", median(checkMs), "ms", 1);
    std::printf("%-58s %9.3f ms (%d interactions, %d alertes sur %zu contrôles)\n", "Contrôle, 95e centile",
                percentile95(checkMs), interactions, alerts, checkMs.size());
    std::printf("%-58s %9.3f ms / %.3f ms\n", "Contrôle, temps CPU médian / 95e centile", median(checkCpuMs),
                percentile95(checkCpuMs));

    std::vector<double> docMs;
    for (int i = 0; i < 200; ++i) {
        // Each drug sheet is asked for one random presentation code out of all of them.
        const QByteArray code = data.cip7s[size_t(random.bounded(int(data.cip7s.size())))].toLatin1();
        timer.restart();
        VDL_Doc(code.constData(), 2, 0);
        docMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("%-58s %9.3f ms\n", "VDL_Doc (fiche complète), médiane", median(docMs));

    // A practice checking its tables before the monthly import (here the ones built into the library).
    QString checkLog;
    QTextStream checkOut(&checkLog);
    timer.restart();
    // Only the duration of the check is reported. Its return value and messages are not looked at.
    praxo::druglib::runCheckCommand(bdpm, checkOut);
    report("vdl-import --check sur les fichiers complets", double(timer.elapsed()) / 1000, "s", 10);

    // Patients are released before the library is closed.
    VDL_ReleaseAllPatients(1);
    VDL_Close();
    return 0;
}
