// The print commands through the real print system: a CUPS server of the test's own, on a socket of its own,
// with one queue writing PDF files (cups-pdf) into a temporary folder; what comes out is read back like the
// copies of the PDF folder.
#include "Fakes.h"
#include "PdfText.h"

#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"
#include "prescriptions/PrintCommands.h"
#include "prescriptions/PrintFonts.h"
#include "prescriptions/ui/PrintOutput.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QDir>
#include <QScopeGuard>

#include <sys/stat.h>
#include <unistd.h>

using namespace praxo;
using namespace praxo::prescriptions;
using namespace praxo::prescriptions::ui;
using namespace Qt::StringLiterals;
using test::PdfPage;

namespace {

// Runs the print commands against a CUPS server started just for this test, and checks that what
// its cups-pdf queue writes matches the files the same commands put in a PDF folder. One
// CupsServer is built in initTestCase and shared by every test. Its start() configures and
// launches cupsd on a socket in a temporary folder, points CUPS_SERVER at it and adds the queue.
// Its waitForFiles() returns the PDF files in the output folder, oldest first, once no job is
// pending. Each test builds fresh Fixture objects, counts the files already written before
// printing, and keeps only the files that are new afterwards.
const QString cupsPdfBackend = u"/usr/lib/cups/backend/cups-pdf"_s;
const QString cupsPdfDriver = u"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"_s;
// cups-pdf reads the settings of a queue named Q from this folder, whatever the server's own folder is.
const QString cupsPdfSettingsFolder = u"/etc/cups"_s;

// Output is read even when the tool fails, so callers can put what it said into their message. The
// result is true only for a normal exit with code 0 within 60 seconds.
bool runTool(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// Does nothing on show or close, so printing runs without any notice window.
class NoNotice final : public PrintNotice
{
public:
    void showNotice() override {}
    void closeNotice() override {}
};

// A CUPS server for this test alone: its own folder, its own socket, one cups-pdf queue.
class CupsServer
{
public:
    // Asks cupsd to stop, kills it if it is still running after 10 seconds, then waits for it to
    // exit. The queue settings file lies outside the temporary folder, so it is removed here by
    // hand; the temporary folder deletes itself.
    ~CupsServer()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000))
                m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
        if (!m_queueSettings.isEmpty())
            QFile::remove(m_queueSettings);
    }

    // Empty when the server runs with its queue; else why it cannot run here.
    QString start()
    {
        // The checks run in order, and the first one that fails gives the reason, which
        // initTestCase passes to QSKIP.
        const QString cupsd = QStandardPaths::findExecutable(u"cupsd"_s, {u"/usr/sbin"_s, u"/sbin"_s});
        if (cupsd.isEmpty())
            return u"cupsd is not installed (Debian package cups)"_s;
        if (!QFile::exists(cupsPdfBackend) || !QFile::exists(cupsPdfDriver))
            return u"cups-pdf is not installed (Debian package printer-driver-cups-pdf)"_s;
        if (geteuid() != 0)
            return u"cups-pdf writes its files only when the print server runs as root"_s;
        if (!m_dir.isValid())
            return u"no temporary folder"_s;

        // Every server path below is rooted here, so the test touches neither the system spool nor
        // its settings, apart from the one queue file in the cups-pdf folder.
        const QString d = m_dir.path();
        // The filters run as the lp user: they must reach the spool and the temporary folder.
        QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // These are the folders named in cups-files.conf plus the cups-pdf output folder, all
        // created before cupsd starts.
        for (const char *sub : {"spool", "cache", "state", "log", "out", "tmp"})
            QDir(d).mkpath(QString::fromLatin1(sub));
        ::chmod(QFile::encodeName(d + u"/tmp"_s).constData(), 01777);
        // The socket path is also the Listen address, so the server is reached only through this
        // file.
        m_socket = d + u"/cups.sock"_s;
        m_out = d + u"/out"_s;
        // Access is open to everyone, with no authentication. ErrorPolicy abort-job drops a
        // failing job instead of stopping the queue, which keeps later tests from finding it
        // stopped.
        writeFile(d + u"/cupsd.conf"_s, u"Listen %1\nLogLevel info\nWebInterface No\nBrowsing No\n"
                                        "DefaultAuthType None\nErrorPolicy abort-job\n"
                                        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                        "</Policy>\n"_s.arg(m_socket));
        writeFile(
            d + u"/cups-files.conf"_s,
            u"ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
            "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
            "Printcap %1/printcap\nUser lp\nGroup lp\nSandboxing Relaxed\n"_s.arg(d));

        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // The -f flag keeps cupsd in the foreground, so QProcess owns it and the destructor can
        // stop it.
        m_cupsd.start(cupsd, {u"-f"_s, u"-c"_s, d + u"/cupsd.conf"_s, u"-s"_s, d + u"/cups-files.conf"_s});
        if (!m_cupsd.waitForStarted(10000))
            return u"cupsd does not start: "_s + m_cupsd.errorString();
        // The socket appears only once cupsd is ready. The loop polls for it every 100 ms for up
        // to 20 s, and stops early if cupsd exits.
        const QDeadlineTimer deadline(20000);
        while (!QFile::exists(m_socket) && m_cupsd.state() == QProcess::Running && !deadline.hasExpired())
            QThread::msleep(100);
        if (m_cupsd.state() != QProcess::Running || !QFile::exists(m_socket))
            return u"cupsd stopped at start: "_s + QString::fromLocal8Bit(m_cupsd.readAll()) + log();

        // From here on, lpadmin, lpstat and the program's own print calls all reach this server
        // instead of the system one.
        qputenv("CUPS_SERVER", QFile::encodeName(m_socket));
        // The process id in the name keeps two runs from sharing one settings file in the cups-pdf
        // folder.
        m_queue = u"praxo-test-%1"_s.arg(QCoreApplication::applicationPid());
        m_queueSettings = cupsPdfSettingsFolder + u"/cups-pdf-"_s + m_queue + u".conf"_s;
        // Out sends the PDF files to the out folder that waitForFiles reads.
        if (!writeFile(m_queueSettings, u"Out %1\nLog %2/log\nLabel 0\n"_s.arg(m_out, d)))
            return u"cannot write "_s + m_queueSettings;
        QString said;
        // cups-pdf takes PostScript; made by Ghostscript (the filters' default), the fonts lose the text they
        // stand for, and the PDF could not be read back. Cairo keeps it.
        if (!runTool(u"lpadmin"_s,
                     {u"-p"_s, m_queue, u"-E"_s, u"-v"_s, u"cups-pdf:/"_s + m_queue, u"-P"_s, cupsPdfDriver,
                      u"-o"_s, u"pdftops-renderer-default=pdftocairo"_s},
                     &said))
            return u"lpadmin refused the queue: "_s + said + log();
        // An empty string means the server and its queue are ready.
        return {};
    }

    QString queue() const { return m_queue; }
    QString outFolder() const { return m_out; }
    // Returns the last 3000 characters of the server's error log, with a leading newline so they
    // can be added to a message. Returns nothing if the log cannot be read.
    QString log() const
    {
        QFile f(m_dir.path() + u"/log/error_log"_s);
        return f.open(QIODevice::ReadOnly) ? u"\n"_s + QString::fromLocal8Bit(f.readAll()).right(3000)
                                           : QString();
    }

    // The PDF files the queue has written, once `count` are there and every job has ended.
    QStringList waitForFiles(qsizetype count) const
    {
        // Polls every 200 ms for up to two minutes. On timeout it returns whatever is there, so
        // callers must check the count themselves.
        const QDeadlineTimer deadline(120000);
        QStringList files;
        while (!deadline.hasExpired()) {
            // QDir::Time sorts newest first, and Reversed makes it oldest first, so mid(before)
            // picks exactly the files written after the count was taken.
            files = QDir(m_out).entryList({u"*.pdf"_s}, QDir::Files, QDir::Time | QDir::Reversed);
            QString jobs;
            runTool(u"lpstat"_s, {u"-o"_s, m_queue}, &jobs);
            // An empty lpstat -o listing means no job is still queued or printing. With count 0
            // this just waits for the queue to drain.
            if (files.size() >= count && jobs.trimmed().isEmpty())
                break;
            QThread::msleep(200);
        }
        for (QString &file : files)
            file = m_out + u"/"_s + file;
        return files;
    }

    // A rejecting queue refuses new jobs, which is what refusingQueue relies on.
    bool setAccepting(bool accepting) const
    {
        return runTool(accepting ? u"cupsaccept"_s : u"cupsreject"_s, {m_queue});
    }

private:
    // Truncates any existing file, and returns true only if every byte was written.
    static bool writeFile(const QString &path, const QString &text)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(text.toUtf8()) == text.toUtf8().size();
    }

    QTemporaryDir m_dir{QDir::tempPath() + u"/praxo-cups-XXXXXX"_s};
    QProcess m_cupsd;
    QString m_socket;
    QString m_out;
    QString m_queue;
    QString m_queueSettings;
};

// The members are built in declaration order, and composer and print take references to the
// members declared before them, so the order must stay. Each Fixture has its own home and settings
// file.
struct Fixture
{
    test::TemporaryHome home;
    QSettings settings{home.path() + u"/praxo.ini"_s, QSettings::IniFormat};
    platform::ScriptedPrompter prompter;
    test::FakePatient patient;
    test::FakeCatalog catalog;
    Composer composer{prompter, patient, catalog};
    test::MemoryArchive archive;
    PrintOutput output{settings};
    NoNotice notice;
    FontMetricsMeasurer measure;
    // With this clock and the birth date set below, the patient turns 76 on the day of printing,
    // which the header line "12/03/1948, 76 ans" expects.
    platform::FixedClock clock{QDateTime(QDate(2024, 3, 12), QTime(10, 30))};
    shell::HeaderSettings header;
    shell::MarginSettings margins;
    PrintCommands print{composer, patient,  archive, output, notice,
                        measure,  prompter, clock,   header, margins};

    Fixture()
    {
        header.rpps = u"10003456786"_s;
        header.assuranceMaladie = u"751234568"_s;
        patient.known.sexe = u"Masculin"_s;
        patient.known.birth = QDate(1948, 3, 12);
        patient.known.weight = DatedMeasure{QDate(2024, 2, 1), u"72"_s};
    }
    void fillMemo()
    {
        // The memo holds two prescriptions. A successful print empties it, and a refused one
        // leaves it unchanged.
        composer.setMemoText(u"- non substituable (MTE) PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE) \n\n"
                             "1 cp 3 fois par jour pendant 5 jours\n<non 100%>\n- KARDEGIC 75 \n"_s);
    }
};

// Registered as a metatype below, so it can be a data column.
enum class Command { Normal, Cent, Certificat };

bool run(Fixture &f, Command command)
{
    switch (command) {
    case Command::Normal:
        return f.print.printNormal();
    case Command::Cent:
        return f.print.printCent();
    case Command::Certificat:
        return f.print.printCertificate();
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

// The words of a printed file, in alphabetical order: the printer's sheet places the page a little
// differently from the PDF folder's A4 sheet, and pdftotext may then read the columns in another order.
QStringList wordsOf(const QString &file)
{
    QStringList out;
    for (const PdfPage &page : test::readPdf(file))
        for (const test::PdfWord &word : page.words)
            out << word.text;
    out.sort();
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Command)

class TestCupsPrinting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void throughTheQueue_sameAsThePdfCopies_data();
    void throughTheQueue_sameAsThePdfCopies();
    void refusingQueue_saidAndMemoKept();

private:
    std::unique_ptr<CupsServer> m_server;
};

// If the server cannot start, QSKIP skips every test in the class. The server lives in m_server
// until the test object is destroyed.
void TestCupsPrinting::initTestCase()
{
    m_server = std::make_unique<CupsServer>();
    const QString why = m_server->start();
    if (!why.isEmpty())
        QSKIP(qPrintable(u"no CUPS server of the test's own can run here: "_s + why));
}

// Each row gives the number of files one command writes. The 100% command writes two copies.
void TestCupsPrinting::throughTheQueue_sameAsThePdfCopies_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("copies");
    QTest::newRow("Normal") << Command::Normal << 1;
    QTest::newRow("100%") << Command::Cent << 2;
    QTest::newRow("Certif.") << Command::Certificat << 1;
}

void TestCupsPrinting::throughTheQueue_sameAsThePdfCopies()
{
    QFETCH(Command, command);
    QFETCH(int, copies);
    // Waits for earlier jobs to finish, then counts the files already in the output folder, so
    // only new ones are compared.
    const qsizetype before = m_server->waitForFiles(0).size();

    // The copies of the PDF folder, the reference.
    Fixture pdf;
    const QString folder = pdf.home.path() + u"/pdf"_s;
    QDir().mkpath(folder);
    QVERIFY(pdf.output.setPdfFolder(folder));
    pdf.fillMemo();
    // The reference run has a PDF folder, so its copies go there instead of to a printer.
    QVERIFY(run(pdf, command));
    const QStringList references = pdf.output.takeWrittenFiles();
    QCOMPARE(references.size(), copies);

    // The same through the queue.
    Fixture cups;
    cups.output.cups().setPrinterName(m_server->queue());
    cups.fillMemo();
    // If printing fails, the prompter's notices explain why.
    QVERIFY2(run(cups, command), qPrintable(cups.prompter.notices().join(u"\n"_s)));
    // An empty memo and no PDF-folder file show that the job left through the printer queue.
    QVERIFY(cups.composer.memoText().isEmpty());
    QVERIFY(cups.output.takeWrittenFiles().isEmpty());

    // Skips the earlier files and keeps those of this run, oldest first, so copy i lines up with
    // reference i.
    const QStringList printed = m_server->waitForFiles(before + copies).mid(before);
    QVERIFY2(printed.size() == copies, qPrintable(m_server->log()));
    for (int i = 0; i < copies; ++i) {
        const QString &file = printed.at(i);
        const auto pages = test::readPdf(file);
        QCOMPARE(pages.size(), 1);
        // An A4 sheet, every word on it.
        const QRectF sheet(QPointF(0, 0), pages.first().size);
        // Checks the page size to within 3 units, then checks that no word falls outside the page.
        QVERIFY2(qAbs(sheet.width() - 2480) < 3 && qAbs(sheet.height() - 3508) < 3, qPrintable(file));
        for (const test::PdfWord &w : pages.first().words)
            QVERIFY2(sheet.contains(w.box), qPrintable(w.text));
        QCOMPARE(wordsOf(file), wordsOf(references.at(i)));
        const QString text = pages.first().text();
        for (const QString &said : {u"Homme, né le 12/03/1948, 76 ans"_s, u"Poids : 72 kg"_s,
                                    u"N° RPPS : 10003456786"_s, u"N° AM : 751234568"_s})
            QVERIFY2(text.contains(said), qPrintable(said + u"\n"_s + text));

        // The optional is empty when the rasterizing or barcode tools are missing. Otherwise there
        // is one list per barcode, and both header numbers must be in the only one.
        const auto codes = test::readBarcodes(file);
        QVERIFY2(codes, "pdftoppm or zbarimg cannot run");
        QCOMPARE(codes->size(), 1);
        QStringList read = codes->first();
        read.sort();
        QCOMPARE(read, (QStringList{u"10003456786"_s, u"751234568"_s}));
    }
}

void TestCupsPrinting::refusingQueue_saidAndMemoKept()
{
    // Rejection is undone by the scope guard even when a check fails and returns early, so the
    // shared queue accepts again for the tests that follow.
    QVERIFY(m_server->setAccepting(false));
    const auto reaccept = qScopeGuard([this] { m_server->setAccepting(true); });
    const qsizetype before = m_server->waitForFiles(0).size();

    Fixture f;
    f.output.cups().setPrinterName(m_server->queue());
    f.fillMemo();
    const QString memo = f.composer.memoText();
    // A refused job makes printNormal fail and must leave the memo untouched.
    QVERIFY(!f.print.printNormal());
    QCOMPARE(f.composer.memoText(), memo);
    QCOMPARE(f.prompter.notices().size(), 1);
    const QString said = f.prompter.notices().first();
    QVERIFY2(said.contains(u"refuse"_s) && said.contains(m_server->queue()) &&
                 said.contains(u"La prescription est restée dans l'ordonnance"_s),
             qPrintable(said));
    // Waits for the queue to drain, and checks that no new file was written.
    QCOMPARE(m_server->waitForFiles(0).size(), before);
}

QTEST_MAIN(TestCupsPrinting)
#include "tst_cupsprinting.moc"
