// "Base de données...": the server's encryption as the practice chooses it, kept in the alias.
#include "TestEnvironment.h"
#include "data/Database.h"
#include "platform/ScriptedPrompter.h"
#include "shell/DatabaseAlias.h"
#include "shell/ui/DatabaseDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

using namespace praxo;

class DatabaseDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encryption_isKeptInTheAlias_data()
    {
        // An empty mode is the combo item whose data is an empty string, shown as automatic.
        QTest::addColumn<QString>("mode"); // empty: "Automatique"
        QTest::addColumn<QString>("authority");
        QTest::addColumn<QString>("effective");
        // Automatic resolves to require without an authority file and to verify-full with one. A
        // mode chosen explicitly stays as chosen. The path contains spaces and accents so the test
        // can check that they survive in the stored URL.
        QTest::newRow("automatic") << QString() << QString() << u"require"_qs;
        QTest::newRow("automatic with an authority")
            << QString() << u"/etc/praxo/autorité du cabinet.crt"_qs << u"verify-full"_qs;
        QTest::newRow("chosen") << u"verify-ca"_qs << u"/etc/praxo/ca.crt"_qs << u"verify-ca"_qs;
    }
    void encryption_isKeptInTheAlias()
    {
        QFETCH(QString, mode);
        QFETCH(QString, authority);
        QFETCH(QString, effective);
        test::TemporaryHome home;
        // The settings file sits inside the temporary home, so the alias the dialog saves never
        // reaches the real configuration.
        const QString settings = home.config() + QStringLiteral("/Praxo/praxo32.ini");
        platform::ScriptedPrompter prompter;
        {
            shell::ui::DatabaseDialog dialog(settings, prompter);
            dialog.findChildren<QRadioButton *>().at(1)->setChecked(true); // the practice's server
            // Fields are found through their labels' buddies. The label texts include the "&"
            // mnemonic markers, so they must be matched exactly as shown.
            auto box = [&](const QString &label) -> QWidget * {
                for (QLabel *l : dialog.findChildren<QLabel *>())
                    if (l->text() == label)
                        return l->buddy();
                return nullptr;
            };
            qobject_cast<QLineEdit *>(box(u"&Serveur :"_qs))->setText(u"serveur.cabinet"_qs);
            qobject_cast<QLineEdit *>(box(u"&Utilisateur :"_qs))->setText(u"praxo"_qs);
            auto *sslMode = qobject_cast<QComboBox *>(box(u"&Chiffrement :"_qs));
            auto *rootCert = qobject_cast<QLineEdit *>(box(u"Ce&rtificat de l'autorité :"_qs));
            QVERIFY(sslMode && rootCert && sslMode->isEnabled());
            // The combo items carry the mode string as their data, so findData on an empty string
            // selects the automatic item.
            sslMode->setCurrentIndex(sslMode->findData(mode));
            rootCert->setText(authority);
            // The scope ends after saving, so the dialog is destroyed before the alias is read
            // back.
            QVERIFY(dialog.save());
        }
        const data::DatabaseUrl url = data::DatabaseUrl::parse(shell::loadDatabaseAlias(settings).url);
        QCOMPARE(url.host, u"serveur.cabinet"_qs);
        QCOMPARE(url.sslMode, mode);
        QCOMPARE(url.sslRootCert, authority);
        QCOMPARE(url.effectiveSslMode(), effective);
        // Opened again, the dialog shows the choice.
        shell::ui::DatabaseDialog again(settings, prompter);
        QCOMPARE(again.findChild<QComboBox *>(u"sslmode"_qs)->currentData().toString(), mode);
        QCOMPARE(again.findChild<QLineEdit *>(u"sslrootcert"_qs)->text(), authority);
    }
};

QTEST_MAIN(DatabaseDialogTest)
#include "tst_databasedialog.moc"
