// Template commands: titles and folders, Windows-1252 files with CR LF lines, append on load, ask on
// overwrite.
#include "Fakes.h"

#include "platform/ScriptedPrompter.h"
#include "prescriptions/SettingsGroups.h"
#include "shell/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

using namespace praxo;
using namespace praxo::prescriptions;
using namespace Qt::StringLiterals;

namespace {

// Each test builds its own Fixture, so the temporary home, the two template folders, the chooser's
// queued answers and the prompter's record all start fresh. Members are declared in dependency
// order because composer and templates are built from references to members declared above them.
struct Fixture
{
    test::TemporaryHome home;
    platform::ScriptedPrompter prompter;
    test::FakePatient patient;
    test::FakeCatalog catalog;
    Composer composer{prompter, patient, catalog};
    test::ScriptedFileChooser chooser;
    Templates templates{prompter, chooser};

    Fixture()
    {
        // Both template folders exist by default, so the chooser opens inside them; the
        // missing-folder test deletes one to reach the fallback.
        QDir().mkpath(home.practice() + u"/Bilan"_s);
        QDir().mkpath(home.practice() + u"/Certif"_s);
    }
    // With an empty name the result ends in a slash, which is why callers chop one character to
    // get the Bilan folder itself.
    QString bilan(const QString &name) const { return home.practice() + u"/Bilan/"_s + name; }
    QString certif(const QString &name) const { return home.practice() + u"/Certif/"_s + name; }
};

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// On failure QVERIFY records it and returns from this helper only, so the calling test carries on
// but is already marked failed.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Holds accented letters, an empty line, the oe ligature, an em dash and the euro sign, all of
// which Windows-1252 can hold. The default-constructed QString element becomes the empty line.
const QStringList accented{u"Numération formule sanguine, créatininémie"_s, QString(),
                           u"Œdème des membres inférieurs — 25 €"_s, u"<non 100%>"_s, u"Fin."_s};

} // namespace

class TestTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commands_titlesAndFolders_data();
    void commands_titlesAndFolders();
    void missingFolder_opensInTheDefaultFolder();
    void cancelled_changesNothing_data();
    void cancelled_changesNothing();
    void saveAndLoad_roundTripAccentedText();
    void load_appendsAfterTheMemo();
    void load_acceptsOtherLineBreaks();
    void load_unreadable_showsErrorAndKeepsMemo_data();
    void load_unreadable_showsErrorAndKeepsMemo();
    void save_existingFile_asksBeforeReplacing();
    void save_unwritable_keepsEarlierFile();
    void save_charactersOutsideTheCodePage_areReported();
    void settingsGroups_writeTheValuesAsText();
};

void TestTemplates::commands_titlesAndFolders_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("folder");
    // Only the save-bilan title leaves out the folder name; the other three titles name Bilan or
    // Certificat, and this row pins that difference.
    QTest::newRow("load bilan") << int(TemplateCommand::LoadBilan) << u"Ouverture d'un modèle de Bilan"_s
                                << u"Bilan"_s;
    QTest::newRow("load certificate")
        << int(TemplateCommand::LoadCertificat) << u"Ouverture d'un modèle de Certificat"_s << u"Certif"_s;
    QTest::newRow("save bilan") << int(TemplateCommand::SaveBilan) << u"Enregistrement d'un modèle"_s
                                << u"Bilan"_s;
    QTest::newRow("save certificate") << int(TemplateCommand::SaveCertificat)
                                      << u"Enregistrement d'un modèle de Certificat"_s << u"Certif"_s;
}

void TestTemplates::commands_titlesAndFolders()
{
    QFETCH(int, command);
    QFETCH(QString, title);
    QFETCH(QString, folder);
    Fixture f;
    f.templates.run(TemplateCommand(command), f.composer);
    // Each run shows the chooser exactly once and records its title and starting folder.
    QCOMPARE(f.chooser.shown.size(), 1);
    QCOMPARE(f.chooser.shown.first().title, title);
    QCOMPARE(f.chooser.shown.first().folder, f.home.practice() + u"/"_s + folder);
}

void TestTemplates::missingFolder_opensInTheDefaultFolder()
{
    Fixture f;
    // With Certif gone, saving a certificate passes an empty folder to the chooser, while loading
    // a bilan still gets the existing Bilan folder.
    QDir(f.home.practice() + u"/Certif"_s).removeRecursively();
    f.templates.run(TemplateCommand::SaveCertificat, f.composer);
    f.templates.run(TemplateCommand::LoadBilan, f.composer);
    QCOMPARE(f.chooser.shown.at(0).folder, QString());
    // chopped(1) drops the trailing slash that bilan() adds for an empty name.
    QCOMPARE(f.chooser.shown.at(1).folder, f.bilan(QString()).chopped(1));
    QVERIFY(!QFileInfo::exists(f.home.practice() + u"/Certif"_s)); // never created
}

void TestTemplates::cancelled_changesNothing_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("starStar"); // the dialog closed with the name still "*.*"
    // The four commands are taken as numbered 0 to 3; each gets one row for a cancelled dialog and
    // one where the name comes back unchanged as "*.*".
    for (int c = 0; c < 4; ++c) {
        const QString name = templateCommand(TemplateCommand(c)).hint.toString();
        QTest::newRow(qPrintable(name + u" cancelled"_s)) << c << false;
        QTest::newRow(qPrintable(name + u" *.*"_s)) << c << true;
    }
}

void TestTemplates::cancelled_changesNothing()
{
    QFETCH(int, command);
    QFETCH(bool, starStar);
    Fixture f;
    // A real file named "*.*" is planted, so a command that took that answer as a file name would
    // load its line into the memo or overwrite it.
    writeBytes(f.bilan(u"*.*"_s), "piège\r\n");
    f.composer.setMemoText(u"ligne\n"_s);
    // std::nullopt stands for the dialog being cancelled.
    f.chooser.answers.enqueue(starStar ? std::optional<QString>(f.bilan(u"*.*"_s)) : std::nullopt);
    f.templates.run(TemplateCommand(command), f.composer);
    QCOMPARE(f.composer.memoText(), u"ligne\n"_s);
    QVERIFY(f.prompter.asked().isEmpty());
    QCOMPARE(readBytes(f.bilan(u"*.*"_s)), QByteArray("piège\r\n"));
    // A save that ignored the cancel would add a file and raise this count to four.
    QCOMPARE(QDir(f.bilan(QString())).count(), 3u); // ".", ".." and the one file
}

void TestTemplates::saveAndLoad_roundTripAccentedText()
{
    Fixture f;
    f.composer.appendMemoLines(accented);
    f.chooser.answers.enqueue(f.certif(u"arrêt de travail.txt"_s));
    f.templates.run(TemplateCommand::SaveCertificat, f.composer);
    // The target did not exist yet, so no overwrite question may be asked.
    QVERIFY(f.prompter.asked().isEmpty());

    const QByteArray bytes = readBytes(f.certif(u"arrêt de travail.txt"_s));
    // Each of the five lines is written in Windows-1252 and ended by CR LF, the last one included,
    // so the empty line gives two CR LF in a row. The literal is split so a hex escape cannot
    // swallow the hex-digit letters after it.
    QCOMPARE(bytes, QByteArray("Num\xe9ration formule sanguine, cr\xe9"
                               "atinin\xe9mie\r\n\r\n"
                               "\x8c"
                               "d\xe8me des membres inf\xe9rieurs \x97 25 \x80\r\n<non 100%>\r\nFin.\r\n"));

    f.composer.clearMemo();
    // The buttons are switched on before loading, so the final check can catch a load that turns
    // them off.
    f.composer.enablePrintButtons();
    f.chooser.answers.enqueue(f.certif(u"arrêt de travail.txt"_s));
    f.templates.run(TemplateCommand::LoadCertificat, f.composer);
    QCOMPARE(f.composer.memoLines(), accented);
    QVERIFY(f.composer.printButtonsEnabled()); // loading a separator disables nothing
}

void TestTemplates::load_appendsAfterTheMemo()
{
    Fixture f;
    writeBytes(f.bilan(u"NFS"_s), "NFS\r\nVS, CRP\r\n");
    f.composer.setMemoText(u"- DOLIPRANE \n\n1 cp le soir \n"_s);
    f.chooser.answers.enqueue(f.bilan(u"NFS"_s));
    f.templates.run(TemplateCommand::LoadBilan, f.composer);
    // The memo's final newline adds no empty line before the loaded lines, and trailing spaces are
    // kept as they were.
    QCOMPARE(f.composer.memoLines(),
             (QStringList{u"- DOLIPRANE "_s, QString(), u"1 cp le soir "_s, u"NFS"_s, u"VS, CRP"_s}));
}

void TestTemplates::load_acceptsOtherLineBreaks()
{
    Fixture f;
    // LF, a lone CR and CR LF each end a line; two CR LF in a row give one empty line, and a last
    // line with no ending still counts.
    writeBytes(f.bilan(u"unix"_s), "a\nb\rc\r\n\r\nd");
    f.chooser.answers.enqueue(f.bilan(u"unix"_s));
    f.templates.run(TemplateCommand::LoadBilan, f.composer);
    QCOMPARE(f.composer.memoLines(), (QStringList{u"a"_s, u"b"_s, u"c"_s, QString(), u"d"_s}));
}

void TestTemplates::load_unreadable_showsErrorAndKeepsMemo_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("name typed that does not exist") << u"tapé à la main"_s;
    // This folder is created in the test, so the chosen name exists but cannot be read as a file.
    QTest::newRow("a folder") << u"anciens"_s;
}

void TestTemplates::load_unreadable_showsErrorAndKeepsMemo()
{
    QFETCH(QString, name);
    Fixture f;
    QDir().mkpath(f.bilan(u"anciens"_s));
    f.composer.setMemoText(u"garde\n"_s);
    f.chooser.answers.enqueue(f.bilan(name));
    f.templates.run(TemplateCommand::LoadBilan, f.composer);
    QCOMPARE(f.prompter.notices().size(), 1);
    // The one notice must name what was chosen, whether it is a missing file or a folder.
    QVERIFY(f.prompter.notices().first().contains(name));
    QCOMPARE(f.composer.memoText(), u"garde\n"_s);
}

void TestTemplates::save_existingFile_asksBeforeReplacing()
{
    Fixture f;
    writeBytes(f.bilan(u"bilan"_s), "ancien\r\n");
    f.composer.setMemoText(u"nouveau"_s);

    f.chooser.answers.enqueue(f.bilan(u"bilan"_s));
    // The first save is answered No and must keep the old bytes; the second is answered Yes and
    // replaces them, and the question is asked again each time.
    f.prompter.queueNo();
    f.templates.run(TemplateCommand::SaveBilan, f.composer);
    QCOMPARE(f.prompter.asked().size(), 1);
    QCOMPARE(f.prompter.asked().first().kind, u"yesno"_s);
    QCOMPARE(f.prompter.asked().first().text, u"Attention. Voulez-vous effacer le fichier existant?"_s);
    // No is the default, so simply confirming the question keeps the existing file.
    QCOMPARE(f.prompter.asked().first().byDefault, platform::Answer::No);
    QCOMPARE(readBytes(f.bilan(u"bilan"_s)), QByteArray("ancien\r\n"));

    f.chooser.answers.enqueue(f.bilan(u"bilan"_s));
    f.prompter.queueYes();
    f.templates.run(TemplateCommand::SaveBilan, f.composer);
    // The memo text had no newline; the save adds CR LF after the line.
    QCOMPARE(readBytes(f.bilan(u"bilan"_s)), QByteArray("nouveau\r\n"));
    QCOMPARE(f.prompter.asked().size(), 2);
}

void TestTemplates::save_unwritable_keepsEarlierFile()
{
    Fixture f;
    f.composer.setMemoText(u"texte"_s);
    // The name lies inside a folder that does not exist; the save must report the failure without
    // creating that folder.
    f.chooser.answers.enqueue(f.bilan(u"dossier absent/modèle"_s));
    f.templates.run(TemplateCommand::SaveBilan, f.composer);
    QCOMPARE(f.prompter.notices().size(), 1);
    QVERIFY(f.prompter.notices().first().startsWith(u"Impossible d'enregistrer le fichier"_s));
    QVERIFY(!QFileInfo::exists(f.bilan(u"dossier absent"_s)));
    QCOMPARE(f.composer.memoText(), u"texte"_s);
}

void TestTemplates::save_charactersOutsideTheCodePage_areReported()
{
    Fixture f;
    f.composer.setMemoText(u"γ-GT → contrôle"_s);
    f.chooser.answers.enqueue(f.bilan(u"grec"_s));
    f.templates.run(TemplateCommand::SaveBilan, f.composer);
    // The gamma and the arrow have no Windows-1252 byte and each becomes one '?', while the ô is
    // kept.
    QCOMPARE(readBytes(f.bilan(u"grec"_s)), QByteArray("?-GT ? contr\xf4le\r\n"));
    // Two unmappable characters still give a single notice for the whole save.
    QCOMPARE(f.prompter.notices().size(), 1);
}

void TestTemplates::settingsGroups_writeTheValuesAsText()
{
    test::TemporaryHome home;
    const QString file = home.path() + u"/praxo.ini"_s;
    {
        // The writer is scoped so its QSettings is destroyed, and the file written, before a
        // second QSettings reads it back.
        QSettings s(file, QSettings::IniFormat);
        shell::HeaderSettings h;
        h.identifiant = u"Docteur Anne ÉTIENNE"_s;
        h.aga = 1;
        QVERIFY(shell::writeHeaderGroup(s, h));
        // The five values map, in order, to Marge Gauche, Marge Droite, Marge Bas, Espacement and
        // Intervalle, as checked below.
        QVERIFY(shell::writeMarginsGroup(s, {100, 0, 75, 1, 200}));
        QVERIFY(writePdfFolder(s, u"/srv/pdf"_s));
    }
    QSettings s(file, QSettings::IniFormat);
    s.beginGroup(u"Praxo 32"_s);
    QCOMPARE(s.value(u"Identifiant"_s).toString(), u"Docteur Anne ÉTIENNE"_s);
    // Fields left unset are still written, with their default values.
    QCOMPARE(s.value(u"Diplôme"_s).toString(), shell::HeaderSettings().diplome);
    QCOMPARE(s.value(u"Téléphone"_s).toString(), shell::HeaderSettings().telephone);
    QCOMPARE(s.value(u"Aga"_s).toString(), u"1"_s);
    QCOMPARE(s.value(u"Marge Gauche"_s).toString(), u"100"_s);
    QCOMPARE(s.value(u"Marge Droite"_s).toString(), u"0"_s);
    QCOMPARE(s.value(u"Marge Bas"_s).toString(), u"75"_s);
    QCOMPARE(s.value(u"Espacement"_s).toString(), u"1"_s);
    QCOMPARE(s.value(u"Intervalle"_s).toString(), u"200"_s);
    s.endGroup();
    // readPdfFolder is called after endGroup, so it starts from the top level of the file.
    QCOMPARE(readPdfFolder(s), u"/srv/pdf"_s);
    // The stored margin comes back typed as a string, not as a number.
    QCOMPARE(s.value(u"Praxo 32/Marge Gauche"_s).typeId(), QMetaType::QString);
}

QTEST_GUILESS_MAIN(TestTemplates)
#include "tst_templates.moc"
