// The Identité tab and the search dialog in the real main window, driven by keys, clicks and the clipboard.
#include "MainProgramFixture.h"
#include "TestEnvironment.h"
#include "app/MainProgram.h"
#include "data/Table.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "patients/ui/IdentityPanel.h"
#include "patients/ui/NationalIdentityDialog.h"
#include "patients/ui/TRechercher.h"
#include "platform/Clock.h"
#include "platform/Launcher.h"
#include "platform/ScriptedPrompter.h"
#include "shell/ui/TPraxo.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace praxo;
using patients::FileNumber;

namespace {

// Clipboard text in the layout F8 takes for a card: the name, first name and birth date each
// follow a colon, with CRLF line ends and two unrelated lines in between.
const QString Card = QStringLiteral("Nom  : MARCHAND\r\n"
                                    "Prénom  : Élodie\r\n"
                                    "x\r\n"
                                    "y\r\n"
                                    "Né(e) le   : 21/11/1984\r\n");

// Typing as the keyboard does, accented letters included (QTest only types ASCII).
void typeInto(QWidget *w, const QString &text)
{
    // ASCII characters go through keyClick. Any other character is sent as a press and release
    // with Key_unknown, carrying the character as event text, which a line edit inserts.
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

class IdentityWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::MainProgram> m_main;

    shell::ui::TPraxo &window() { return m_main->window(); }
    data::Table &ident() { return m_main->tables().identity(); }
    // A missing widget stops the whole program with qFatal, as the test cannot go on without it.
    template <typename T = QLineEdit> T *field(const char *name)
    {
        auto *w = window().findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QString text(const char *name) { return field(name)->text(); }
    // The first TRechercher child of the main window, or null if none exists.
    patients::ui::TRechercher *searchDialog() { return window().findChild<patients::ui::TRechercher *>(); }

    void show()
    {
        window().show();
        QApplication::setActiveWindow(&window());
        // A failed wait returns from show only; later key presses would then reach no active
        // window.
        QVERIFY(QTest::qWaitForWindowActive(&window()));
    }
    void key(int k)
    {
        // Through the native window, as a typed key comes: the main window sees it before the control.
        QWidget *focus = QApplication::focusWidget();
        // When focus is inside a dialog, the key goes to that dialog's window, not the main one.
        QTest::keyClick((focus ? focus->window() : &window())->windowHandle(), Qt::Key(k));
    }
    void type(const QString &s) { QTest::keyClicks(QApplication::focusWidget(), s); }
    QString focusName()
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    void trigger(const QString &menu, const QString &item)
    {
        // Menu and item captions are matched exactly, mnemonic ampersands included. Only the first
        // match is triggered.
        for (QAction *m : window().menuBar()->actions())
            if (m->text() == menu)
                for (QAction *a : m->menu()->actions())
                    if (a->text() == item) {
                        a->trigger();
                        return;
                    }
        QFAIL(qPrintable(QStringLiteral("no menu item %1 > %2").arg(menu, item)));
    }

    // Inserts and posts an identity record through the table, without the window's keystrokes. The
    // sort name is built as "NOM Prénom".
    void addPatient(const QString &nom, const QString &prenom, double number, double year = 1970)
    {
        data::Table &t = ident();
        t.insert();
        t.setValue(QStringLiteral("Nom"), nom);
        t.setValue(QStringLiteral("Prénom"), prenom);
        t.setValue(QStringLiteral("NomPrénom"), nom + u' ' + prenom);
        t.setValue(FileNumber, number);
        t.setValue(QStringLiteral("Année"), year);
        t.post();
    }
    // A click on a radio button's circle.
    static void pick(QRadioButton *b)
    {
        // Six pixels from the left edge at mid-height, so the click lands on the indicator and not
        // the label.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }

    qint64 count(const QString &table, const QString &where = QString())
    {
        QSqlQuery q(m_main->program().database().connection());
        // The table name is double-quoted and the condition appended raw. A failed query reads as
        // 0.
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"%2")
                   .arg(table, where.isEmpty() ? QString() : u" WHERE "_qs + where));
        q.next();
        return q.value(0).toLongLong();
    }

    // F8, then the fields typed the way a doctor does, from "&Nom" onwards.
    void typeNewPatient(const QString &nom, const QString &prenom, const QString &year)
    {
        // Answers the "Nouveau Dossier ?" question that F8 asks.
        m_main->prompter.queueYes();
        key(Qt::Key_F8);
        QCOMPARE(focusName(), u"EditNom"_qs);
        type(nom);
        // Enter moves along the focus order. One press leaves the name. Three more go from the
        // first name through day and month to the year.
        key(Qt::Key_Return);
        type(prenom);
        key(Qt::Key_Return);
        key(Qt::Key_Return);
        key(Qt::Key_Return);
        QCOMPARE(focusName(), u"EditAnne"_qs);
        type(year);
    }

private Q_SLOTS:
    void init()
    {
        // The clock is fixed at 2 June 2025, 9:00, so every expected age is 2025 minus the birth
        // year.
        m_main = std::make_unique<test::MainProgram>(QDateTime(QDate(2025, 6, 2), QTime(9, 0)));
        // Emptied so that leftover text cannot turn F8 into a card import.
        QGuiApplication::clipboard()->clear();
        m_main->start();
    }
    void cleanup() { m_main.reset(); }

    void layout_fieldsLabelsAndGroups()
    {
        const QList<QPair<QString, const char *>> labels{
            {u"&Dossier"_qs, "EditNDossier"},      {u"&Nom"_qs, "EditNom"},
            {u"&Prénom"_qs, "EditPrnom"},          {u"&Date de Naissance"_qs, "Editjour"},
            {u"&Adresse"_qs, "MemoAdresse"},       {u"&Téléphone"_qs, "EditTlphone"},
            {u"&Profession"_qs, "EditProfession"}, {u"&N°SS"_qs, "nss"},
            {u"&Spécialistes"_qs, "memoMedecin"}};
        // The last label with that exact caption is kept, and its buddy must be the named box.
        for (const auto &[caption, buddy] : labels) {
            QLabel *found = nullptr;
            for (QLabel *l : window().findChildren<QLabel *>())
                if (l->text() == caption)
                    found = l;
            QVERIFY2(found, qPrintable(caption));
            QVERIFY2(found->buddy() && found->buddy()->objectName() == QString::fromLatin1(buddy),
                     qPrintable(caption));
        }
        QLineEdit *number = field("EditNDossier");
        QVERIFY(!number->isEnabled());
        QVERIFY(number->isReadOnly());
        // The sort-name box exists but is never shown.
        QVERIFY(!field("EditNomPrnom")->isVisibleTo(&window()));
        QLineEdit *age = field("EditAge");
        QCOMPARE(age->toolTip(), u"Age"_qs);
        QVERIFY(age->isReadOnly());
        QVERIFY(!(age->focusPolicy() & Qt::TabFocus));
        QCOMPARE(field<QPlainTextEdit>("MemoAdresse")->toolTip(),
                 u"Adresse: Tab pour sortir du champ, Tab,Entrée ou Flêches pour les autres"_qs);

        auto *sexe = field<QGroupBox>("DBRadioGroupSexe");
        QCOMPARE(sexe->title(), u"&Sexe"_qs);
        QStringList items;
        for (QRadioButton *b : sexe->findChildren<QRadioButton *>())
            items << b->text();
        QCOMPARE(items, (QStringList{u"Masculin"_qs, u"Feminin"_qs}));
        auto *am = field<QGroupBox>("DBRadioGroupAM");
        QCOMPARE(am->title(), u"&Ass.Maladie"_qs);
        QCOMPARE(am->toolTip(),
                 u"Régime Général - Affection longue durée - Couverture Médicale Universelle - Tutelle - "
                 u"Anciens Combattants"_qs);
        items.clear();
        for (QRadioButton *b : am->findChildren<QRadioButton *>())
            items << b->text();
        QCOMPARE(items, (QStringList{u"R G"_qs, u"ALD"_qs, u"CMU"_qs, u"Tutelle"_qs, u"A C"_qs}));
        // Three columns: two items, two items, one.
        show();
        // Buttons in creation order. The first two share a column, the third starts a second
        // column level with the first, and the fifth sits further right.
        const auto buttons = am->findChildren<QRadioButton *>();
        QCOMPARE(buttons[0]->x(), buttons[1]->x());
        QVERIFY(buttons[2]->x() > buttons[0]->x());
        QVERIFY(buttons[4]->x() > buttons[2]->x());
        QCOMPARE(buttons[2]->y(), buttons[0]->y());
        // Room for the history pages and the folder buttons.
        auto *panel = window().findChild<patients::ui::IdentityPanel *>();
        QVERIFY(panel->historyArea()->layout());
        QVERIFY(panel->documentsArea()->layout());
        QVERIFY(panel->historyArea()->isVisibleTo(&window()));
    }

    void emptyPractice_fieldsWaitForANewFile()
    {
        show();
        QVERIFY(!field("EditNom")->isEnabled());
        QVERIFY(!field<QGroupBox>("DBRadioGroupSexe")->isEnabled());
        // F10 with no file at all gives a notice and leaves the table browsing.
        key(Qt::Key_F10);
        QCOMPARE(m_main->prompter.notices(),
                 QStringList{u"Aucun dossier à valider : créez d'abord un nouveau dossier (F8)."_qs});
        QCOMPARE(ident().state(), data::Table::State::Browse);
        m_main->prompter.queueYes();
        key(Qt::Key_F8);
        QVERIFY(field("EditNom")->isEnabled());
        QCOMPARE(focusName(), u"EditNom"_qs);
    }

    // A new user's first files: numbers from an empty counter, the fields in their focus order, the sort name
    // on leaving "&Prénom", the age on each change of the year, and F10.
    void newFiles_fromAnEmptyCounter()
    {
        show();
        // Typed in lower case: the name comes out in capitals, and only the first letter of the
        // first name is raised.
        typeNewPatient(u"dupont"_qs, u"jean-marc"_qs, u"1961"_qs);
        QCOMPARE(m_main->prompter.asked().first().text, u"Nouveau Dossier ?"_qs);
        // The first number from an empty counter is 1.
        QCOMPARE(text("EditNDossier"), u"1"_qs);
        QCOMPARE(text("EditNom"), u"DUPONT"_qs);
        QCOMPARE(text("EditPrnom"), u"Jean-marc"_qs);
        QCOMPARE(text("EditNomPrnom"), u"DUPONT Jean-marc"_qs);
        // 2025 − 1961 = 64.
        QCOMPARE(text("EditAge"), u"64"_qs);
        QCOMPARE(window().tabs()->currentIndex(), int(shell::ui::Tab::Identite));
        key(Qt::Key_F10);
        QCOMPARE(m_main->prompter.notices(), QStringList{u"Enregistrement Validé"_qs});
        // After validation the focus rests on the tab bar.
        QCOMPARE(window().focusWidget(), window().tabs()->tabBar());
        QCOMPARE(count(u"donnees"_qs), 1);

        typeNewPatient(u"MARTIN"_qs, u"paul"_qs, u"2030"_qs);
        QCOMPARE(text("EditNDossier"), u"2"_qs);
        // 2030 is after the clock's year, so no age is shown, and clearing the year keeps it
        // empty.
        QCOMPARE(text("EditAge"), QString()); // a year to come gives no age
        field("EditAnne")->clear();
        QCOMPARE(text("EditAge"), QString());
        // After two files the counter table still holds a single row.
        QCOMPARE(count(u"NUMERO"_qs), 1);
    }

    void requiredField_isRefusedWithTheTableMessage()
    {
        show();
        m_main->prompter.queueYes();
        key(Qt::Key_F8);
        // Only the name is typed; the first name stays empty when F10 is pressed.
        type(u"SEUL"_qs);
        key(Qt::Key_F10);
        QCOMPARE(m_main->prompter.notices(), QStringList{u"Le champ 'Prénom' doit avoir une valeur"_qs});
        QCOMPARE(m_main->prompter.asked().last().icon, platform::Icon::Critical);
        // The refused record stays in insert mode, so typing can go on.
        QCOMPARE(ident().state(), data::Table::State::Insert);
        QCOMPARE(count(u"donnees"_qs), 0);
        // Moving away is refused the same way; the doctor's typing stays on screen.
        key(Qt::Key_PageUp);
        // PageUp gets the same refusal as a second notice and the typed name stays.
        QCOMPARE(m_main->prompter.notices().size(), 2);
        QCOMPARE(text("EditNom"), u"SEUL"_qs);
    }

    // F10 pressed while still in "&Prénom": the sort name goes into the record that is stored.
    void validateFromFirstName_storesTheSortName()
    {
        show();
        m_main->prompter.queueYes();
        key(Qt::Key_F8);
        field("EditAnne")->setFocus();
        // The year is typed first by moving focus there, so the sort name is made only by leaving
        // the first name or by F10 itself.
        type(u"1950"_qs);
        field("EditNom")->setFocus();
        type(u"LEROY"_qs);
        key(Qt::Key_Return);
        type(u"anne"_qs);
        key(Qt::Key_F10);
        QCOMPARE(m_main->prompter.notices(), QStringList{u"Enregistrement Validé"_qs});
        QCOMPARE(ident().state(), data::Table::State::Browse);
        // The stored sort name has the first name's first letter raised: "anne" gives "LEROY
        // Anne".
        QCOMPARE(count(u"donnees"_qs, u"\"NomPrénom\" = 'LEROY Anne'"_qs), 1);
    }

    // Columns: the box, what is typed, what it must start to show, the identity field, and the
    // value the table holds at once. Example: 26 letters in the name box keep the first 23.
    // "01ab02" in the telephone shows "01-02", while the field holds "01-02---", separators
    // included.
    void editRules_atTheKeystroke_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::newRow("name upper case")
            << u"EditNom"_qs << u"de la tour"_qs << u"DE LA TOUR"_qs << u"Nom"_qs << u"DE LA TOUR"_qs;
        QTest::newRow("name at most 23")
            << u"EditNom"_qs << u"abcdefghijklmnopqrstuvwxyz"_qs << u"ABCDEFGHIJKLMNOPQRSTUVW"_qs << u"Nom"_qs
            << u"ABCDEFGHIJKLMNOPQRSTUVW"_qs;
        QTest::newRow("first name") << u"EditPrnom"_qs << u"éLISE anne"_qs << u"ÉLISE anne"_qs << u"Prénom"_qs
                                    << u"ÉLISE anne"_qs;
        QTest::newRow("first name at most 20")
            << u"EditPrnom"_qs << u"abcdefghijklmnopqrstuvwxyz"_qs << u"Abcdefghijklmnopqrst"_qs
            << u"Prénom"_qs << u"Abcdefghijklmnopqrst"_qs;
        QTest::newRow("day refuses letters")
            << u"Editjour"_qs << u"1a2b"_qs << u"12"_qs << u"Jour"_qs << u"12"_qs;
        QTest::newRow("year refuses letters")
            << u"EditAnne"_qs << u"19x6y0"_qs << u"1960"_qs << u"Année"_qs << u"1960"_qs;
        QTest::newRow("telephone in pairs") << u"EditTlphone"_qs << u"0102030405"_qs << u"01-02-03-04-05"_qs
                                            << u"Téléphone"_qs << u"01-02-03-04-05"_qs;
        QTest::newRow("telephone refuses letters")
            << u"EditTlphone"_qs << u"01ab02"_qs << u"01-02"_qs << u"Téléphone"_qs << u"01-02---"_qs;
        QTest::newRow("social security") << u"nss"_qs << u"185037512345612"_qs << u"1850375123456-12"_qs
                                         << u"SS"_qs << u"1850375123456-12"_qs;
        QTest::newRow("social security, Corsica")
            << u"nss"_qs << u"269052a01234537"_qs << u"269052A012345-37"_qs << u"SS"_qs
            << u"269052A012345-37"_qs;
    }
    void editRules_atTheKeystroke()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        addPatient(u"X"_qs, u"Y"_qs, 1);
        show();
        QLineEdit *edit = window().findChild<QLineEdit *>(box);
        edit->setFocus();
        // Select all and Delete empty the box, and the cursor goes back to the start before
        // typing.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        edit->setCursorPosition(0);
        typeInto(edit, typed);
        // Checked with startsWith, as a masked box may show more after the typed part.
        QVERIFY2(edit->text().startsWith(shown), qPrintable(edit->text()));
        // The table holds the value at each keystroke, before any post.
        QCOMPARE(ident().text(field), stored);
        // Typing into a browsed record puts the identity table in edit mode.
        QCOMPARE(ident().state(), data::Table::State::Edit);
    }

    void nationalIdentity_openedByItsButton_validatedThenDroppedByATrait()
    {
        namespace f = patients::fields;
        addPatient(u"BLANC"_qs, u"Mimi"_qs, 1, 1970);
        // Gives the record a full birth date and a sex before the window shows it.
        ident().setValue(f::Jour, 3);
        ident().setValue(f::Mois, 4);
        ident().setValue(f::Sexe, u"Feminin"_qs);
        ident().post();
        show();
        auto *status = window().findChild<QLabel *>(u"StatutIdentite"_qs);
        QVERIFY(status);
        // A record never validated shows "Provisoire".
        QCOMPARE(status->text(), u"Provisoire"_qs);

        // The dialog is modal: it is filled and closed from the event loop it runs.
        bool seen = false;
        // Queued to run once the dialog's event loop turns. The button click below returns only
        // after the dialog closes, so `seen` tells whether the checks ran.
        QTimer::singleShot(0, &window(), [&] {
            auto *dialog =
                qobject_cast<patients::ui::NationalIdentityDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen = true;
            QCOMPARE(dialog->windowTitle(), u"Identité nationale"_qs);
            dialog->findChild<QLineEdit *>(u"EditNomNaissance"_qs)->setText(u"ROUX"_qs);
            auto *names = dialog->findChild<QLineEdit *>(u"EditPrenomsNaissance"_qs);
            names->setFocus();
            QTest::keyClicks(names, u"Emilie Anne"_qs);
            // Typing the birth first names fills the first birth first name with the first word.
            QCOMPARE(dialog->findChild<QLineEdit *>(u"EditPremierPrenomNaissance"_qs)->text(), u"Emilie"_qs);
            dialog->findChild<QLineEdit *>(u"EditLieuNaissance"_qs)->setText(u"69123"_qs);
            // Index 1 of the status list must be the validated status, as the label check after
            // the dialog expects.
            dialog->findChild<QComboBox *>(u"ComboStatut"_qs)->setCurrentIndex(1);
            // Without the document seen, OK is refused and the dialog stays.
            m_main->prompter.clear();
            dialog->accept();
            QVERIFY(dialog->isVisible());
            QVERIFY(m_main->prompter.notices().value(0).contains(u"pièce d'identité"_qs));
            // Index 2 of the document list is stored as "Passeport", as the count below shows.
            dialog->findChild<QComboBox *>(u"ComboPiece"_qs)->setCurrentIndex(2);
            dialog->accept();
            QVERIFY(!dialog->isVisible());
        });
        QTest::mouseClick(window().findChild<QPushButton *>(u"BoutonIdentiteNationale"_qs), Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(status->text(), u"Validée"_qs);
        // Both the birth name and the document reached the database, not only the buffer.
        QCOMPARE(
            count(u"donnees"_qs, u"\"Nom de naissance\" = 'ROUX' AND \"Pièce d'identité\" = 'Passeport'"_qs),
            1);

        // Opened again, a trait typed: the status drops at once, said on a line of the dialog, no box.
        seen = false;
        QTimer::singleShot(0, &window(), [&] {
            auto *dialog =
                qobject_cast<patients::ui::NationalIdentityDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen = true;
            m_main->prompter.clear();
            auto *place = dialog->findChild<QLineEdit *>(u"EditLieuNaissance"_qs);
            place->setFocus();
            // Birth place 69123 becomes 69124 by Backspace then "4".
            QTest::keyClick(place, Qt::Key_Backspace);
            QTest::keyClicks(place, u"4"_qs);
            QCOMPARE(place->text(), u"69124"_qs); // no box took the keys
            QCOMPARE(dialog->findChild<QComboBox *>(u"ComboStatut"_qs)->currentText(), u"Provisoire"_qs);
            // The status goes back to "Provisoire", the document is cleared, and the reason
            // appears in the dialog's own label.
            QCOMPARE(dialog->findChild<QComboBox *>(u"ComboPiece"_qs)->currentText(), QString());
            QVERIFY(dialog->findChild<QLabel *>(u"AvisProvisoire"_qs)->text().contains(u"repasse en"_qs));
            QVERIFY(m_main->prompter.notices().isEmpty());
            dialog->accept();
        });
        QTest::mouseClick(window().findChild<QPushButton *>(u"BoutonIdentiteNationale"_qs), Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(status->text(), u"Provisoire"_qs);
        // The dropped status and the new birth place are both stored.
        QCOMPARE(count(u"donnees"_qs,
                       u"\"Statut de l'identité\" = 'Provisoire' AND \"Lieu de naissance\" = '69124'"_qs),
                 1);
    }

    void maskedBoxLeftEmpty_storesNothing()
    {
        addPatient(u"X"_qs, u"Y"_qs, 1);
        show();
        QCOMPARE(ident().text(u"Téléphone"_qs), QString());
        QLineEdit *phone = field("EditTlphone");
        phone->setFocus();
        QTest::keyClicks(phone, u"01"_qs);
        phone->selectAll();
        // Erasing everything typed in the masked box must leave the field empty, not filled with
        // the mask's separators.
        QTest::keyClick(phone, Qt::Key_Backspace);
        QCOMPARE(ident().text(u"Téléphone"_qs), QString());
        key(Qt::Key_F10);
        // Either an empty text or NULL counts as storing nothing.
        QCOMPARE(count(u"donnees"_qs, u"\"Téléphone\" = ''"_qs) +
                     count(u"donnees"_qs, u"\"Téléphone\" IS NULL"_qs),
                 1);
    }

    void enterAndArrows_followTheFocusOrder()
    {
        addPatient(u"X"_qs, u"Y"_qs, 1);
        show();
        field("EditNom")->setFocus();
        QStringList seen{focusName()};
        // Down walks the focus order. The first Sexe radio button follows the year.
        for (int i = 0; i < 5; ++i) {
            key(Qt::Key_Down);
            seen << focusName();
        }
        QCOMPARE(seen, (QStringList{u"EditNom"_qs, u"EditPrnom"_qs, u"Editjour"_qs, u"EditMois"_qs,
                                    u"EditAnne"_qs, u"DBRadioGroupSexe_0"_qs}));
        field("EditTlphone")->setFocus();
        // Enter from the telephone goes to profession, then social security, then the specialists
        // memo.
        key(Qt::Key_Return);
        QCOMPARE(focusName(), u"EditProfession"_qs);
        key(Qt::Key_Return);
        QCOMPARE(focusName(), u"nss"_qs);
        key(Qt::Key_Return);
        QCOMPARE(focusName(), u"memoMedecin"_qs);
        field("EditTlphone")->setFocus();
        key(Qt::Key_Up);
        QCOMPARE(focusName(), u"MemoAdresse"_qs);
        // Tab leaves the address; Enter there starts a new line.
        QTest::keyClicks(field<QPlainTextEdit>("MemoAdresse"), u"1 rue"_qs);
        // In the address memo Enter stays in the box, while Tab leaves it for the telephone.
        key(Qt::Key_Return);
        QCOMPARE(focusName(), u"MemoAdresse"_qs);
        key(Qt::Key_Tab);
        QCOMPARE(focusName(), u"EditTlphone"_qs);
        // Typing into the address started an edit of the browsed record.
        QCOMPARE(ident().state(), data::Table::State::Edit);
        QCOMPARE(text("EditNom"), u"X"_qs); // nothing else changed
    }

    void cardImport_fromTheClipboard()
    {
        // Patient 1 already exists, so the imported file gets number 2.
        addPatient(u"ANCIEN"_qs, u"Patient"_qs, 1);
        show();
        QGuiApplication::clipboard()->setText(Card);
        field<QPlainTextEdit>("ordonnanc")->setPlainText(u"DOLIPRANE 1000"_qs);
        // Two yes answers: one for the new file, one for taking the card's data.
        m_main->prompter.queueYes(2);
        key(Qt::Key_F8);
        QCOMPARE(field<QPlainTextEdit>("ordonnanc")->toPlainText(),
                 u"DOLIPRANE 1000"_qs); // kept by a card import
        QCOMPARE(m_main->prompter.texts(),
                 (QStringList{u"Nouveau Dossier ?"_qs,
                              u"Voulez-vous récupérer les informations de la carte Vitale ?"_qs}));
        QCOMPARE(text("EditNDossier"), u"2"_qs);
        QCOMPARE(text("EditNom"), u"MARCHAND"_qs);
        QCOMPARE(text("EditPrnom"), u"Élodie"_qs);
        QCOMPARE(text("EditNomPrnom"), u"MARCHAND Élodie"_qs);
        QCOMPARE(text("Editjour") + u'/' + text("EditMois") + u'/' + text("EditAnne"), u"21/11/1984"_qs);
        // 2025 − 1984 = 41, although the November birthday is still to come on 2 June: the age
        // goes by year only.
        QCOMPARE(text("EditAge"), u"41"_qs);
        // The clipboard is emptied after an import, so the same card is not read twice.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QCOMPARE(focusName(), u"MemoAdresse"_qs);
        QCOMPARE(count(u"donnees"_qs), 1); // not posted until validated
        key(Qt::Key_F10);
        QCOMPARE(count(u"donnees"_qs), 2);
        // The clipboard is empty now: the next F8 is a plain file.
        m_main->prompter.clear();
        m_main->prompter.queueYes();
        key(Qt::Key_F8);
        QCOMPARE(m_main->prompter.texts(), QStringList{u"Nouveau Dossier ?"_qs});
        QCOMPARE(text("EditNDossier"), u"3"_qs);
    }

    void cardImport_unreadableDate_saysSoAndKeepsWhatItRead()
    {
        show();
        QString card = Card;
        card.replace(u"21/11/1984"_qs, u"21/NO/19xx"_qs);
        QGuiApplication::clipboard()->setText(card);
        m_main->prompter.queueYes(2);
        key(Qt::Key_F8);
        // A single notice names the unreadable date. The day that could be read (21) stays, the
        // year box stays empty, and nothing is posted.
        QCOMPARE(m_main->prompter.notices().size(), 1);
        QVERIFY(
            m_main->prompter.notices()[0].contains(u"la date de naissance de la carte n'est pas lisible"_qs));
        QCOMPARE(text("EditNom"), u"MARCHAND"_qs);
        QCOMPARE(text("Editjour"), u"21"_qs);
        QCOMPARE(text("EditAnne"), QString());
        QCOMPARE(text("EditNDossier"), u"1"_qs);
        QCOMPARE(count(u"donnees"_qs), 0);
    }

    void plainTextOnTheClipboard_staysThere()
    {
        show();
        QGuiApplication::clipboard()->setText(u"Doliprane 1000\r\n1 cp 3 fois par jour"_qs);
        m_main->prompter.queueYes();
        key(Qt::Key_F8);
        // Text that is not a card asks no second question and is left on the clipboard.
        QCOMPARE(m_main->prompter.texts(), QStringList{u"Nouveau Dossier ?"_qs});
        QCOMPARE(QGuiApplication::clipboard()->text(), u"Doliprane 1000\r\n1 cp 3 fois par jour"_qs);
    }

    void pageUpOnTheFirstFile_staysAndSaves()
    {
        addPatient(u"AUBERT"_qs, u"Luc"_qs, 1);
        addPatient(u"BLANC"_qs, u"Eve"_qs, 2);
        ident().first();
        show();
        window().showTab(shell::ui::Tab::Consultation);
        field<QPlainTextEdit>("ordonnanc")->setPlainText(u"DOLIPRANE 1000"_qs);
        // A consultation typed into the consult record but not posted.
        m_main->tables().consult().setValue(u"Consultation"_qs, u"Toux"_qs);
        // PageUp on the first file stays on it. It still stores the consultation, empties the
        // prescription box, and returns to the Identité tab with focus on the tab bar.
        key(Qt::Key_PageUp);
        QCOMPARE(text("EditNom"), u"AUBERT"_qs);
        QCOMPARE(field<QPlainTextEdit>("ordonnanc")->toPlainText(), QString());
        QCOMPARE(window().tabs()->currentIndex(), int(shell::ui::Tab::Identite));
        QCOMPARE(window().focusWidget(), window().tabs()->tabBar());
        // What was typed is stored; no empty record is made where nothing was.
        QCOMPARE(count(u"CONSULT"_qs, u"\"N°Dossier\" = 1"_qs), 1);
        for (const QString &t : {u"ANTE"_qs, u"stat"_qs, u"TTT"_qs})
            QCOMPARE(count(t, u"\"N°Dossier\" = 1"_qs), 0);
        // This toolbar button moves to the next file. BLANC, born 1970, is 55 by the clock's year.
        QTest::mouseClick(field<QToolButton>("IEButton1"), Qt::LeftButton);
        QCOMPARE(text("EditNom"), u"BLANC"_qs);
        QCOMPARE(text("EditAge"), u"55"_qs);
        // PageDown on the last file stays there.
        key(Qt::Key_PageDown);
        QCOMPARE(text("EditNom"), u"BLANC"_qs);
    }

    void searchByNameAndByNumber_fromTheMenu()
    {
        addPatient(u"DURAND"_qs, u"Marie"_qs, 7);
        addPatient(u"DUPONT"_qs, u"Jean"_qs, 8);
        addPatient(u"MARTIN"_qs, u"Paul"_qs, 9);
        ident().first();
        show();
        // The queued input answers the name prompt. "dur" lands on DURAND by nearest match.
        m_main->prompter.queueInput(u"dur"_qs);
        trigger(u"En&registrements"_qs, u"&Chercher"_qs);
        QCOMPARE(text("EditNomPrnom"), u"DURAND Marie"_qs);
        m_main->prompter.queueInput(u"9"_qs);
        trigger(u"En&registrements"_qs, u"C&hercher par N°"_qs);
        QCOMPARE(text("EditNomPrnom"), u"MARTIN Paul"_qs);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // "42" matches no file and the window silently stays on MARTIN. "neuf" is not a number and
        // gives the only notice of the test, as notices are never cleared here.
        for (const QString &typed : {u"42"_qs, u"neuf"_qs}) {
            m_main->prompter.queueInput(typed);
            trigger(u"En&registrements"_qs, u"C&hercher par N°"_qs);
            QCOMPARE(text("EditNomPrnom"), u"MARTIN Paul"_qs);
        }
        QCOMPARE(m_main->prompter.notices(),
                 QStringList{u"« neuf » n'est pas un numéro de dossier : tapez un nombre entier."_qs});
    }

    void searchDialog_typingPositionsAndOkMakesCurrent()
    {
        addPatient(u"DURAND"_qs, u"Marie"_qs, 7, 1980);
        addPatient(u"DUPONT"_qs, u"Jean"_qs, 8);
        addPatient(u"DUPONT"_qs, u"Jean"_qs, 3);
        addPatient(u"MARTIN"_qs, u"Paul"_qs, 9);
        ident().first();
        show();
        window().showTab(shell::ui::Tab::Vaccinations);
        QString caption, rowShown;
        // Each lambda returns early if no search dialog is modal, and the checks after it then
        // fail. A dialog still showing at the end is rejected so its loop cannot hold the test.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<patients::ui::TRechercher *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            caption = dialog->windowTitle();
            QTest::keyClicks(dialog->searchBox(), u"dur"_qs);
            const QModelIndex current = dialog->grid()->currentIndex();
            // Column 1 of the grid shows the sort name of the current row.
            rowShown = dialog->grid()->model()->index(current.row(), 1).data().toString();
            QTest::keyClick(dialog->searchBox(), Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        key(Qt::Key_F7);
        QCOMPARE(caption, u"rechercher"_qs);
        QCOMPARE(rowShown, u"DURAND Marie"_qs);
        QCOMPARE(text("EditNomPrnom"), u"DURAND Marie"_qs);
        QCOMPARE(window().tabs()->currentIndex(), int(shell::ui::Tab::Identite));
        // After the search the identity table is back in its browse order, whatever order the
        // dialog searched in.
        QCOMPARE(ident().order(), patients::browseOrder());

        // A letter, then the grid's arrow to the second of two namesakes, OK by double click: the exact
        // record.
        QString boxAtShow;
        int letterCount = 0;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<patients::ui::TRechercher *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            boxAtShow = dialog->searchBox()->text();
            QListWidget *letters = dialog->letters();
            letterCount = letters->count();
            // Clicking the fourth of the 26 letters brings the grid to the D names. Down then
            // moves to the second DUPONT Jean row, which is file 3, not file 8.
            QTest::mouseClick(letters->viewport(), Qt::LeftButton, {},
                              letters->visualItemRect(letters->item(3)).center());
            QTest::keyClick(dialog->grid(), Qt::Key_Down);
            const QModelIndex current = dialog->grid()->currentIndex();
            // A double click is a click, then the second press.
            const QPoint at = dialog->grid()->visualRect(current).center();
            QTest::mouseClick(dialog->grid()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(dialog->grid()->viewport(), Qt::LeftButton, {}, at);
            if (dialog->isVisible())
                dialog->reject();
        });
        // This toolbar button opens the same search dialog as F7.
        QTest::mouseClick(field<QToolButton>("IEButton3"), Qt::LeftButton);
        QCOMPARE(boxAtShow, QString()); // emptied at each showing
        QCOMPARE(letterCount, 26);
        QCOMPARE(text("EditNomPrnom"), u"DUPONT Jean"_qs);
        QCOMPARE(text("EditNDossier"), u"3"_qs);

        // Cancel changes nothing.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<patients::ui::TRechercher *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QTest::keyClicks(dialog->searchBox(), u"mar"_qs);
            QTest::keyClick(dialog->searchBox(), Qt::Key_Escape);
            if (dialog->isVisible())
                dialog->reject();
        });
        key(Qt::Key_F7);
        // Escape closes the dialog and the current file stays number 3.
        QCOMPARE(text("EditNDossier"), u"3"_qs);
    }

    void searchDialog_opensWithAGivenName()
    {
        addPatient(u"DURAND"_qs, u"Marie"_qs, 7, 1980);
        addPatient(u"MARTIN"_qs, u"Paul"_qs, 9);
        show();
        QString boxAtShow, rowShown;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<patients::ui::TRechercher *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            boxAtShow = dialog->searchBox()->text();
            const QModelIndex current = dialog->grid()->currentIndex();
            rowShown = dialog->grid()->model()->index(current.row(), 1).data().toString();
            dialog->accept();
        });
        // run with a name shows it in the box and puts the grid on that row. Accept returns the
        // chosen file, number 9.
        const auto chosen = searchDialog()->run(u"MARTIN Paul"_qs);
        QCOMPARE(boxAtShow, u"MARTIN Paul"_qs);
        QCOMPARE(rowShown, u"MARTIN Paul"_qs);
        QVERIFY(chosen);
        QCOMPARE(chosen->number, 9.0);
        // The next showing starts empty again.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<patients::ui::TRechercher *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            boxAtShow = dialog->searchBox()->text();
            dialog->reject();
        });
        // A rejected run returns an empty result.
        QVERIFY(!searchDialog()->run());
        QCOMPARE(boxAtShow, QString());
    }

    void delete_twoQuestions_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("F9, yes twice") << false << true;
        QTest::newRow("F9, no to the second") << false << false;
        QTest::newRow("menu, yes twice") << true << true;
        QTest::newRow("menu, no to the second") << true << false;
    }
    // The first question is always answered yes and the second as the row says; both questions are
    // asked in every case.
    void delete_twoQuestions()
    {
        QFETCH(bool, fromMenu);
        QFETCH(bool, confirm);
        addPatient(u"AUBERT"_qs, u"Luc"_qs, 1);
        addPatient(u"BLANC"_qs, u"Eve"_qs, 2);
        ident().first();
        show();
        window().showTab(shell::ui::Tab::Consultation);
        field<QPlainTextEdit>("ordonnanc")->setPlainText(u"DOLIPRANE 1000"_qs);
        m_main->prompter.queueYes();
        confirm ? m_main->prompter.queueYes() : m_main->prompter.queueNo();
        if (fromMenu)
            trigger(u"En&registrements"_qs, u"&Supprimer"_qs);
        else
            key(Qt::Key_F9);
        QCOMPARE(m_main->prompter.texts(),
                 (QStringList{u"Attention!!.Voulez-vous vraiment supprimer ce dossier?"_qs,
                              u"Attention!! La suppression est irrémédiable. Voulez-vous continuer?"_qs}));
        // A confirmed deletion removes AUBERT and shows BLANC; a refused one keeps AUBERT.
        QCOMPARE(count(u"donnees"_qs), confirm ? 1 : 2);
        QCOMPARE(text("EditNom"), confirm ? u"BLANC"_qs : u"AUBERT"_qs);
        QCOMPARE(window().tabs()->currentIndex(),
                 int(fromMenu ? shell::ui::Tab::Consultation : shell::ui::Tab::Identite));
        // The menu's variant leaves the prescription; F9 empties it, whatever the answers.
        QCOMPARE(field<QPlainTextEdit>("ordonnanc")->toPlainText(),
                 fromMenu ? u"DOLIPRANE 1000"_qs : QString());
    }

    void sexAndScheme_radioGroups()
    {
        addPatient(u"AUBERT"_qs, u"Luc"_qs, 1);
        addPatient(u"BLANC"_qs, u"Eve"_qs, 2);
        ident().first();
        show();
        auto *sexe = field<QGroupBox>("DBRadioGroupSexe");
        // A pick writes the sex into the identity buffer at once.
        pick(sexe->findChildren<QRadioButton *>()[0]);
        QCOMPARE(ident().text(u"Sexe"_qs), u"Masculin"_qs);
        auto *am = field<QGroupBox>("DBRadioGroupAM");
        // The scheme table has no row until the first pick. ALD then makes one for file 1.
        QCOMPARE(count(u"am"_qs), 0);
        pick(am->findChildren<QRadioButton *>()[1]);
        QCOMPARE(count(u"am"_qs, u"\"N°Dossier\" = 1 AND \"Type d'AM\" = 'ALD'"_qs), 1);
        // BLANC has neither value, so no button in either group stays checked.
        key(Qt::Key_PageDown);
        for (QRadioButton *b : sexe->findChildren<QRadioButton *>())
            QVERIFY(!b->isChecked());
        for (QRadioButton *b : am->findChildren<QRadioButton *>())
            QVERIFY(!b->isChecked());
        // Back on AUBERT both choices show again, and the move posted the sex.
        key(Qt::Key_PageUp);
        QVERIFY(sexe->findChildren<QRadioButton *>()[0]->isChecked());
        QVERIFY(am->findChildren<QRadioButton *>()[1]->isChecked());
        QCOMPARE(count(u"donnees"_qs, u"\"Sexe\" = 'Masculin'"_qs), 1);
        pick(am->findChildren<QRadioButton *>()[2]);
        // Picking CMU changes the existing scheme row instead of adding one.
        QCOMPARE(count(u"am"_qs), 1); // the same record, changed
        QCOMPARE(count(u"am"_qs, u"\"Type d'AM\" = 'CMU'"_qs), 1);
    }

    void copyAndPasteTheAddress()
    {
        addPatient(u"AUBERT"_qs, u"Luc"_qs, 1);
        addPatient(u"BLANC"_qs, u"Eve"_qs, 2);
        ident().first();
        ident().setValue(u"Adresse"_qs, u"3 rue des Lilas\r\n75020 Paris"_qs);
        ident().post();
        show();
        trigger(u"&Edition"_qs, u"&Copier"_qs);
        // The stored CRLF comes out as a bare line feed on the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), u"3 rue des Lilas\n75020 Paris"_qs);
        key(Qt::Key_PageDown);
        // Pasting on BLANC fills the address box and focuses it.
        trigger(u"&Edition"_qs, u"C&oller"_qs);
        QCOMPARE(focusName(), u"MemoAdresse"_qs);
        key(Qt::Key_F10);
        // After F10 both records hold the address with CRLF again.
        QCOMPARE(count(u"donnees"_qs,
                       u"\"Adresse\" = '3 rue des Lilas' || char(13) || char(10) || '75020 Paris'"_qs),
                 2);
    }
};

// QTEST_MAIN builds the application object the widgets need and runs every slot of the class.
QTEST_MAIN(IdentityWindowTest)
#include "tst_identitywindow.moc"
