#!/usr/bin/env python3
"""A doctor's morning with praxo32, through the real window.

The real praxo32 runs on a fresh demo practice under its own X display with a window manager; it is driven
only as a person can: keys typed, mouse clicks at the centre of the controls as they are drawn. Controls
are found and texts read through the accessibility bus. Prints go to a PDF folder and are read back with
pdftotext; the notes typed before closing are looked for in the practice database afterwards.

Every step is checked; a step that fails is reported with what was expected and what was seen, and when
the step has a way round (the "recover" column) the morning goes on from there so that the later steps
are still checked. The exit status is 0 only when every step passed.

    morning.py --bin BUILD/bin [--out DIR] [--list] [--skip STEP,...] [--until STEP] [--stop-on-failure]
               [--keep]

A PNG of every tab and every dialog met is written to OUT/screenshots (scripts/update-screenshots.sh
copies them to docs/screenshots).
"""

import argparse
import datetime
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import Failure, Session  # noqa: E402

PASSWORD = "Stetho42"
DOCTOR_HEADER = [
    # (accessible name of the box, index among boxes of that name, text typed)
    ("Nom et Prénom", 0, "Dr Claire FONTAINE"),
    ("Saisie Libre", 0, "Diplômée de la Faculté de Lyon"),
    ("N° d'inscription", 0, "N° 69 1 23456 7"),
    ("Saisie Libre", 1, "Médecine du sport"),
    ("Saisie Libre", 2, "Sur rendez-vous"),
    ("Saisie Libre", 3, "69003 LYON"),
    ("Saisie Libre", 4, "12 cours Gambetta"),
    ("Téléphone", 0, "04 78 00 00 00"),
    ("N° RPPS", 0, "10691234560"),
    ("N° Assurance Maladie", 0, "691234561"),
]

# The text a health-insurance card reader leaves on the clipboard: the name from the 8th character of
# line 1, the first name from the 11th of line 2, the birth date at characters 14 to 23 of line 5.
VITALE_CARD = "Nom  : MOREAU\nPrénom  : Lucie\nRang : 1\nQualité : Assuré\nNaissance  : 07/09/1991\n"

NEW_PATIENT = {"Nom": "DURAND", "Prénom": "Céline", "Jour": "14", "Mois": "6", "Année": "1979"}

TYPED_NOTE = "Revoir dans 15 jours pour la tension."


def today():
    return datetime.date.today().strftime("%d/%m/%Y")


def in_days(days):
    return (datetime.date.today() + datetime.timedelta(days=days)).strftime("%d/%m/%Y")


def lines(text):
    return re.split(r"\r\n|\r|\n", text)


class Morning:
    """What the steps share: the session, the running praxo32, where things are."""

    def __init__(self, args):
        self.args = args
        self.bin = os.path.abspath(args.bin)
        self.repo = os.path.abspath(args.repo)
        self.out = os.path.abspath(args.out)
        self.shots = os.path.join(self.out, "screenshots")
        os.makedirs(self.shots, exist_ok=True)
        self.home = os.path.join(self.out, "practice")
        self.config = os.path.join(self.out, "config")
        self.pdf = os.path.join(self.out, "pdf")
        self.database = os.path.join(self.home, "praxo.sqlite")
        self.session = Session(os.path.join(self.out, "session"))
        self.praxo = None
        self.expected_titles = {}  # window title met -> what it should have been
        self.numbers = {}  # patient typed in -> the file number it received
        self.faults = []  # what went wrong in the current step while it could still go on

    def fault(self, message):
        """A fault that fails the step without stopping it: the rest of the step is still checked."""
        self.say("e2e:   fault: " + message)
        self.faults.append(message)

    def form_key(self, key, containing, what):
        """A form key that opens a question; a press that is lost is a fault, and the key is pressed again."""
        self.session.key(key)
        try:
            return self.window(None, containing=containing, timeout=6)
        except Failure:
            self.fault("%s: the first %s was ignored" % (what, key))
        self.session.key(key)
        return self.window(None, containing=containing)

    def say(self, text):
        print(text, flush=True)

    # ---- the program -----------------------------------------------------------------------------

    def env(self):
        env = self.session.base_env()
        env.update({"PRAXO_HOME": self.home, "XDG_CONFIG_HOME": self.config})
        return env

    def start_praxo(self):
        self.praxo = self.session.launch("praxo32", [os.path.join(self.bin, "praxo32"), "--database",
                                                     "sqlite:" + self.database], self.env())
        return self.praxo

    def main_window(self, timeout=15):
        return self.session.window(self.praxo, role="frame", name="Praxo 2006", timeout=timeout)

    def window(self, title=None, containing=None, role=None, timeout=15):
        """A window of praxo32, by its own title and/or a text it shows. The title the window manager shows
        for it is noted for the titles step (it should be the window's own title, nothing more)."""
        w = self.session.window(self.praxo, role=role, name=title, containing=containing, timeout=timeout)
        self.note_title(self.session.name(w))
        return w

    def note_title(self, caption):
        """The title the window manager shows for the window of that caption, kept for the titles step."""
        try:
            _, shown = self.session.wait_active(caption, timeout=5)
            self.expected_titles[shown] = caption
        except Failure:
            pass

    def find(self, within, role=None, name=None, timeout=10, index=0):
        return self.session.find(within, role, name, timeout=timeout, index=index)

    def click(self, within, role, name, index=0, double=False, settle=0.3):
        acc = self.find(within, role, name, index=index)
        self.session.click(acc, double=double, settle=settle)
        return acc

    def tab(self, caption):
        """Shows a tab by clicking it, as the doctor does (the tab-change steps run)."""
        main = self.main_window()
        tab = self.click(main, "page tab", caption, settle=0.6)
        self.session.wait_until(lambda: self.tab_shown(tab), 10, "the tab %r shown" % caption)
        return main

    def tab_shown(self, tab):
        # A tab bar is named after its current tab.
        return self.session.name(tab.parent) == self.session.name(tab)

    def text_of(self, within, role, name, index=0):
        return self.session.text(self.find(within, role, name, index=index))

    def answer(self, title, button, containing=None, shot=None, timeout=15):
        """Waits for a question (by its title when it is a fixed one, else by its text), takes its picture
        when `shot` names it, and clicks one of its buttons; returns the text it showed."""
        w = self.window(title, containing=containing, timeout=timeout)
        if shot:
            self.shoot_window(w, shot)
        shown = " / ".join(self.session.text(l) for l in self.session.find_all(w, "label") if self.session.text(l))
        self.click(w, "push button", button, settle=0.5)
        self.session.window_gone(self.praxo, w)
        return shown

    # ---- pictures --------------------------------------------------------------------------------

    def shoot(self, name):
        """A PNG of the window that has the keyboard (with its frame)."""
        wid, _ = self.session.active_window()
        path = os.path.join(self.shots, name + ".png")
        self.session.screenshot(path, wid or None)
        return path

    def shoot_window(self, window, name):
        """A PNG of a dialog met, once it has the keyboard."""
        time.sleep(0.3)  # drawn
        try:
            self.session.wait_active(self.session.name(window), timeout=3)
        except Failure:
            pass
        return self.shoot(name)

    # ---- the practice database -------------------------------------------------------------------

    def next_file_number(self):
        return int(self.query('SELECT "N°Dossier" FROM "NUMERO"')[0][0]) + 1

    def query(self, sql, *params):
        with sqlite3.connect("file:%s?mode=ro" % self.database, uri=True) as db:
            return db.execute(sql, params).fetchall()


# ======================================================================================================
# The steps
# ======================================================================================================

def make_practice(m):
    """A fresh demo practice; prints go to PDF files in a folder."""
    # Private, as a practice folder made by the program itself is: the program warns about one others can read.
    for folder in (m.home, m.config, m.pdf):
        os.makedirs(folder, mode=0o700, exist_ok=True)
        os.chmod(folder, 0o700)
    m.session.run_command([os.path.join(m.bin, "praxo32"), "--database", "sqlite:" + m.database,
                           "--create-demo", os.path.join(m.repo, "demo")], env=m.env())
    settings = os.path.join(m.config, "Praxo", "praxo32.ini")
    os.makedirs(os.path.dirname(settings), exist_ok=True)
    with open(settings, "w", encoding="utf-8") as f:
        f.write("[Impression]\nDossier%%20PDF=%s\n" % m.pdf)
    drugs = os.path.join(m.home, "drugs.sqlite")
    if os.path.exists(os.path.join(m.bin, "vdl-import")) and not os.path.exists(drugs):
        m.session.run_command([os.path.join(m.bin, "vdl-import"), os.path.join(m.repo, "data", "bdpm-sample"),
                               drugs], env=m.env())


def first_start(m):
    """praxo32 starts; the password dialog asks for a new password, typed twice."""
    m.start_praxo()
    dialog = m.window("Praxo 2006", containing="Choisissez votre mot de passe:", role="dialog", timeout=60)
    m.shoot_window(dialog, "password-first-start")
    for label in ("Choisissez votre mot de passe:", "Confirmez votre mot de passe:"):
        if not m.session.shows_text(dialog, label):
            raise Failure("the password dialog does not show %r" % label)


def nothing_before_password(m):
    """Behind the password dialog the main window shows no patient."""
    main = m.main_window()
    names = set()
    with open(os.path.join(m.repo, "demo", "patients.txt"), encoding="utf-8") as demo:
        for line in demo:
            names.update(line.split("\t")[:2])
    names.discard("")
    leaked = ["%s %r" % (m.session.name(box), m.session.text(box)) for box in m.session.find_all(main, "text")
              if any(name in m.session.text(box) for name in names)]
    if leaked:
        raise Failure("before the password is accepted the main window shows " + ", ".join(leaked))


def choose_password(m):
    """The password typed in both boxes, Enter after each, Enter on OK."""
    dialog = m.window("Praxo 2006", containing="Confirmez votre mot de passe:", role="dialog")
    m.session.wait_active(m.session.name(dialog))
    m.session.type(PASSWORD)
    m.session.key("Return")
    m.session.type(PASSWORD)
    m.session.key("Return")  # to the OK button
    m.session.key("Return")  # presses it
    try:
        m.session.window_gone(m.praxo, dialog, timeout=5)
    except Failure:
        raise Failure("Enter on the focused OK button did not press it: the password dialog is still open")
    after_password(m)


def press_ok_with_space(m):
    """Way round: Space presses the focused OK button."""
    dialog = m.window("Praxo 2006", containing="Confirmez votre mot de passe:", role="dialog")
    m.session.key("space")
    m.session.window_gone(m.praxo, dialog, timeout=5)
    after_password(m)


def after_password(m):
    main = m.main_window()
    m.session.wait_until(lambda: m.text_of(main, "text", "Dossier en cours"), 10, "the first patient shown")
    settings = open(os.path.join(m.config, "Praxo", "praxo32.ini"), encoding="utf-8").read()
    if PASSWORD in settings:
        raise Failure("the password is stored in the clear in the settings file")
    if not re.search(r"Mot%20de%20Passe%20Praxo=[a-p]{" + str(2 * len(PASSWORD)) + r"}\b", settings):
        raise Failure("no enciphered password in the settings file:\n" + settings)
    m.note_title("Praxo 2006")
    m.shoot("tab-identite")


def new_patient(m):
    """F8, "Nouveau Dossier ?" Oui, the identity typed with Enter between the boxes, then F10."""
    main = m.main_window()
    m.session.key("F8")
    expected_number = m.next_file_number()
    m.answer(None, "Oui", containing="Nouveau Dossier ?", shot="dialog-nouveau-dossier")
    number = m.text_of(main, "text", "Dossier")
    if number != str(expected_number):
        raise Failure("the new file has the number %r, expected %d" % (number, expected_number))
    m.numbers["DURAND"] = expected_number
    name_box = m.find(main, "text", "Nom")
    m.session.wait_until(lambda: m.session.state(name_box, "focused"), 10, "the focus in Nom")
    for field in ("Nom", "Prénom", "Jour", "Mois", "Année"):
        m.session.type(NEW_PATIENT[field])
        m.session.key("Return")
    m.click(main, "radio button", "Feminin")
    m.click(main, "text", "Adresse")
    m.session.type("5 rue Victor Hugo")
    m.session.key("Return")
    m.session.type("69002 LYON")
    m.session.key("Tab")
    m.session.type("0478123456")
    m.session.key("Return")
    m.session.type("Architecte")
    m.session.key("Return")
    checks = {
        "Dossier en cours": "DURAND Céline",
        "Age": str(datetime.date.today().year - 1979),
        "Nom": "DURAND",
        "Prénom": "Céline",
        "Téléphone": "04-78-12-34-56",
        "Profession": "Architecte",
    }
    wrong = []
    for name, expected in checks.items():
        seen = m.text_of(main, "text", name)
        if seen != expected:
            wrong.append("%s shows %r, expected %r" % (name, seen, expected))
    address = m.text_of(main, "text", "Adresse")
    if lines(address)[:2] != ["5 rue Victor Hugo", "69002 LYON"]:
        wrong.append("Adresse shows %r" % address)
    if wrong:
        raise Failure("; ".join(wrong))


def validate_then_new(m):
    """F10, a click on OK of "Enregistrement Validé", then F8 works at the first press."""
    m.main_window()
    m.session.key("F10")
    m.answer(None, "OK", containing="Enregistrement Validé", shot="dialog-enregistrement-valide")
    rows = m.query('SELECT "NomPrénom", "Année" FROM "donnees" WHERE "N°Dossier" = ?', m.numbers.get("DURAND"))
    if rows != [("DURAND Céline", 1979)] and rows != [("DURAND Céline", 1979.0)]:
        raise Failure("after F10 the identity table holds %r for file 6" % rows)
    w = m.form_key("F8", "Nouveau Dossier ?", 'after "Enregistrement Validé" closed by a click on OK')
    m.click(w, "push button", "Non", settle=0.5)
    m.session.window_gone(m.praxo, w)


def vitale_card(m):
    """The card reader's text on the clipboard, F8: the new file is filled from it."""
    main = m.main_window()
    m.numbers["MOREAU"] = m.next_file_number()
    m.session.set_clipboard(VITALE_CARD)
    m.form_key("F8", "Nouveau Dossier ?", "after a question answered by a click")
    m.answer(None, "Oui", containing="Nouveau Dossier ?")
    m.answer(None, "Oui", containing="carte Vitale", shot="dialog-carte-vitale")
    expected = {"Nom": "MOREAU", "Prénom": "Lucie", "Jour de naissance": "7", "Mois de naissance": "9",
                "Année de naissance": "1991", "Dossier": str(m.numbers["MOREAU"])}
    wrong = ["%s shows %r, expected %r" % (k, m.text_of(main, "text", k), v) for k, v in expected.items()
             if m.text_of(main, "text", k) != v]
    if m.session.clipboard():
        wrong.append("the clipboard still holds %r" % m.session.clipboard())
    address = m.find(main, "text", "Adresse")
    if not m.session.state(address, "focused"):
        wrong.append("the focus is not in Adresse")
    if wrong:
        raise Failure("; ".join(wrong))
    m.click(main, "radio button", "Feminin")
    m.click(main, "text", "Adresse")
    m.session.type("8 quai Saint-Vincent")
    m.session.key("Return")
    m.session.type("69001 LYON")
    m.session.key("Tab")
    m.session.type("0472000007")
    m.session.key("F10")
    m.answer(None, "OK", containing="Enregistrement Validé")
    shown = m.text_of(main, "text", "Dossier en cours")
    if shown != "MOREAU Lucie":
        raise Failure("Dossier en cours shows %r after validation, expected 'MOREAU Lucie'" % shown)
    m.shoot("tab-identite")


# The consultation entries, as a table: what the doctor does, the line it adds to the notes.
def entry_normal(m, main):
    m.click(main, "push button", "Rien à signaler")


def entry_weight(m, main):
    m.click(main, "text", "Poids (kg)")
    m.session.type("64")
    m.click(main, "radio button", "Poids (kg)")


def entry_height(m, main):
    m.click(main, "text", "Taille (cm)")
    m.session.type("165")
    m.click(main, "radio button", "Taille (cm)")


def entry_pressure(m, main):
    m.click(main, "text", "Systolique")
    m.session.type("12")
    m.click(main, "text", "Diastolique")
    m.session.type("8")
    m.click(main, "radio button", "Systol./ Diastol.")


CONSULTATION_ENTRIES = [
    # what the doctor does          line added to the consultation notes
    (entry_normal,                  "Examen Normal"),
    (entry_weight,                  "Poids= 64 Kg"),
    (entry_height,                  "Taille= 165 cm"),
    (entry_pressure,                "TA=12/8"),
]


def consultation(m):
    """A click in the notes asks for the date heading; normal examination, weight, blood pressure."""
    main = m.tab("Consultation")
    memo = m.find(main, "text", "Consultation")
    m.session.click(memo)
    dialog = m.window("Ajouter la Date", containing="Date du jour?")
    m.shoot_window(dialog, "dialog-date-du-jour")
    m.session.key("Return")  # "&Oui" is the default button
    m.session.window_gone(m.praxo, dialog)
    expected = ["", today(), ""]
    m.session.wait_until(lambda: lines(m.session.text(memo))[:3] == expected, 10, "the date heading")
    for action, line in CONSULTATION_ENTRIES:
        action(m, main)
        expected.append(line)
        m.session.wait_until(lambda: lines(m.session.text(memo))[:len(expected)] == expected, 10,
                             "the line %r in the notes (they show %r)" % (line, m.session.text(memo)))
    for box in ("Poids (kg)", "Taille (cm)", "Systolique", "Diastolique"):
        if m.text_of(main, "text", box):
            raise Failure("the box %r was not emptied after its entry" % box)
    series = m.query('SELECT "Poids", "Max", "Min" FROM "stat" WHERE "N°Dossier" = ?', m.numbers["MOREAU"])
    if series != [(today() + "\r64\r", today() + "\r12\r", today() + "\r8\r")]:
        raise Failure("the measurement series stored are %r" % series)
    m.shoot("tab-consultation")


def paste_refused(m):
    """"Edition" › "Coller" on the Consultation tab: the Identité tab comes forward, the question names the
    patient, "Non" leaves the address as it was."""
    main = m.tab("Identité")
    before = m.text_of(main, "text", "Adresse")
    m.tab("Consultation")
    m.session.set_clipboard("Paracétamol 1 g si douleur")
    m.click(main, "menu item", "Edition")
    m.session.click(m.find(m.session.application(m.praxo), "menu item", "Coller"))
    shown = m.answer(None, "Non", containing="Paracétamol 1 g si douleur", shot="dialog-coller-adresse")
    wrong = []
    if "MOREAU Lucie" not in shown:
        wrong.append("the question does not name the patient: %r" % shown)
    if not m.tab_shown(m.find(main, "page tab", "Identité")):
        wrong.append("the Identité tab is not shown")
    if m.text_of(main, "text", "Adresse") != before:
        wrong.append("the address changed to %r" % m.text_of(main, "text", "Adresse"))
    if wrong:
        raise Failure("; ".join(wrong))


def archive(m):
    """"Ajout archives" moves the notes to the archive; "Archives" shows them."""
    main = m.tab("Consultation")
    notes = m.text_of(main, "text", "Consultation")
    m.click(main, "push button", "Ajout archives")
    m.answer(None, "Oui", containing="aux archives", shot="dialog-ajout-archives")
    m.session.wait_until(lambda: m.text_of(main, "text", "Consultation") == "", 10, "the notes emptied")
    m.click(main, "push button", "Archives")
    viewer = m.window(None, role="dialog", containing="MOREAU Lucie")
    m.shoot_window(viewer, "dialog-archives")
    texts = [m.session.text(t) for t in m.session.find_all(viewer, "text")]
    if not any("Examen Normal" in t and "TA=12/8" in t for t in texts):
        raise Failure("the archive viewer does not show the archived notes: %r" % texts)
    stored = m.query('SELECT "Consultation" FROM "ARCH" WHERE "N°Dossier" = ?', m.numbers["MOREAU"])
    if not stored or "TA=12/8" not in (stored[0][0] or "") or "Examen Normal" not in stored[0][0]:
        raise Failure("the archive record holds %r, expected the notes %r" % (stored, notes))
    m.session.key("Escape")
    m.session.window_gone(m.praxo, viewer)


# The prescription, as a table: the dosage group and the item clicked in it.
DOSAGE = [
    ("Quantité", "qsp 1 mois"),
    ("Nombre", "1 cp"),
    ("Horaire", "matin et soir"),
    ("Période", "pendant 8 jours"),
    ("A renouveler:", "2 fois"),
]
DRUG = "AMOXICILLINE 1 g"
PRESCRIPTION_LINES = ["- AMOXICILLINE 1 g: qsp 1 mois ", "", "1 cp matin et soir pendant 8 jours", "", ""]


def prescription(m):
    """A drug picked from the list, dosage items clicked, "Ok": five lines in the prescription."""
    main = m.tab("Prescriptions")
    pick_drug(m, main)
    missed = []
    for group_name, item in DOSAGE:
        group = m.find(main, "panel", group_name)
        radio = m.find(group, "radio button", item)
        m.session.click(radio)
        if not m.session.state(radio, "checked"):
            others = [m.session.name(r) for r in m.session.find_all(group, "radio button")
                      if m.session.state(r, "checked")]
            missed.append("%r in %r (clicked at %s; checked instead: %s)" % (
                item, group_name, m.session.centre(radio), others or "none"))
    if missed:
        raise Failure("dosage items that a click at their centre does not choose: " + "; ".join(missed))
    validate_prescription(m, main)


def pick_drug(m, main):
    search = m.find(main, "text", "Recherche")
    m.session.click(search)
    m.session.type("AMOX")
    grid = m.find(main, "table", re.compile("."))
    cell = m.session.wait_until(lambda: next((c for c in m.session.find_all(grid, "table cell", DRUG)), None), 10,
                                "the drug %r in the list" % DRUG)
    m.session.click(cell, double=True)
    m.session.wait_until(lambda: m.text_of(main, "text", "Choix") == DRUG, 10, "the drug in Choix")


def validate_prescription(m, main):
    m.shoot("tab-prescriptions")
    m.click(main, "push button", "Validation Médicament")
    memo = m.find(main, "text", "Prescription")
    m.session.wait_until(lambda: lines(m.session.text(memo))[:5] == PRESCRIPTION_LINES, 10,
                         "the five prescription lines (the memo shows %r)" % m.session.text(memo))
    if m.text_of(main, "text", "Choix"):
        raise Failure("the drug field was not emptied after Ok")


def prescription_by_actions(m):
    """Way round: the same items chosen through the accessibility actions, then Ok."""
    main = m.main_window()
    if m.text_of(main, "text", "Choix") != DRUG:
        pick_drug(m, main)
    for group_name, item in DOSAGE:
        radio = m.find(m.find(main, "panel", group_name), "radio button", item)
        action = radio.queryAction()
        action.doAction(0)
    validate_prescription(m, main)


COMPANION_PRODUCT = "PARADÉMO 1000 mg"
# The line drugdesk writes for it: the common name from the agency's files, the brand after it.
COMPANION_NAME = "PARACÉTAMOL 1000 mg, comprimé (PARADÉMO)"
COMPANION_LINE = "- " + COMPANION_NAME + " : qsp 8 jours"
# Another product of the same substance.
COMPANION_SECOND = "PARADÉMO 500 mg, gélule"


def companion(m):
    """The drug-database button starts drugdesk with the patient's profile; a product added there comes back into the
    prescription."""
    companion_round(m, m.main_window(), pictures=True)


def companion_no_height(m):
    """A patient whose height and weight were never measured: drugdesk makes the profile all the same, says nothing
    of it, and the product comes back into the prescription."""
    series = m.query('SELECT "Taille", "Poids" FROM "stat" WHERE "N°Dossier" = ?', m.numbers["DURAND"])
    if any(any(values) for values in series):
        raise Failure("DURAND has measurement series %r: the step needs a patient without any" % series)
    companion_round(m, m.tab("Prescriptions"), pictures=False)


def companion_round(m, main, pictures):
    memo = m.find(main, "text", "Prescription")
    before = m.session.text(memo)
    m.click(main, "push button", "Drugdesk : base des médicaments")
    drugdesk = m.session.attach("drugdesk")
    window = m.session.window(drugdesk, role="frame", name="Drugdesk", timeout=30)
    _, title = m.session.wait_active("Drugdesk")
    m.expected_titles[title] = "Drugdesk"
    alerts = [w for w in m.session.windows(drugdesk) if m.session.role(w) == "alert"]
    if alerts:
        raise Failure("drugdesk says: %s" % " ".join(m.session.text(l) for l in m.session.find_all(alerts[0], "label")))
    # In its settings: mark the answer so that praxo32 takes it from the clipboard by itself (kept from then on).
    m.click(window, "page tab", "Paramètres")
    marker = m.find(window, "check box", "Ajouter VIDALCD-> dans l'ordonnance")
    if not m.session.state(marker, "checked"):
        m.session.click(marker)
    if pictures:
        m.shoot("drugdesk-parametres")
    m.click(window, "page tab", "Ordonnance")
    m.session.click(m.find(window, "text", "Recherche"))
    m.session.type("parad")
    results = m.find(window, "list", "Résultat")
    m.session.click(m.find(results, "list item", re.compile(re.escape(COMPANION_PRODUCT))))
    m.click(m.find(window, "panel", "Quantité"), "radio button", "qsp 8 jours")
    m.click(window, "push button", "Ajoute le produit dans le champ <Posologie>")
    # The first product of a session says, once, that the checks cover only the sample's substances; nothing else
    # may stop the product.
    notice = m.session.window(drugdesk, containing="tables cliniques", timeout=10)
    if pictures:
        m.shoot_window(notice, "drugdesk-echantillon")
    m.click(notice, "push button", "OK", settle=0.5)
    m.session.window_gone(drugdesk, notice)
    dosage = m.find(window, "text", "Posologie")
    m.session.wait_until(lambda: COMPANION_LINE in lines(m.session.text(dosage)), 10,
                         "the line %r in drugdesk's prescription (it shows %r)" % (COMPANION_LINE,
                                                                                    m.session.text(dosage)))
    time.sleep(0.3)
    if pictures:
        m.shoot("drugdesk")
        repeated_substance(m, drugdesk, window, dosage)
        non_substitution(m, window, dosage)
    m.click(window, "push button", re.compile("^Transfert le contenu"))
    if drugdesk.wait_exit(15) is None:
        raise Failure("drugdesk is still running after the transfer")
    m.session.wait_until(lambda: COMPANION_NAME in m.session.text(memo), 10,
                         "the product back in the prescription (it shows %r)" % m.session.text(memo))
    if not m.session.text(memo).startswith(before):
        raise Failure("the prescription lost its earlier lines: %r" % m.session.text(memo))


def repeated_substance(m, drugdesk, window, dosage):
    """A second paracetamol is refused, the message naming the substance and both products."""
    before = m.session.text(dosage)
    results = m.find(window, "list", "Résultat")
    m.session.click(m.find(results, "list item", re.compile("^" + re.escape(COMPANION_SECOND))))
    m.click(window, "push button", "Ajoute le produit dans le champ <Posologie>")
    alert = m.session.window(drugdesk, containing="Même substance prescrite deux fois", timeout=10)
    said = " ".join(m.session.text(l) for l in m.session.find_all(alert, "label"))
    for part in ("PARACÉTAMOL", COMPANION_PRODUCT, COMPANION_SECOND):
        if part not in said:
            raise Failure("the repeated-substance alert does not name %r: %r" % (part, said))
    m.shoot_window(alert, "drugdesk-doublon")
    m.click(alert, "push button", "OK", settle=0.5)
    m.session.window_gone(drugdesk, alert)
    if m.session.text(dosage) != before:
        raise Failure("the refused product changed the prescription: %r" % m.session.text(dosage))


def non_substitution(m, window, dosage):
    """The product line marked "non substituable (MTE)" from the keyboard, then made substitutable again (the
    morning's prescription stays as the later steps expect it)."""
    m.session.click(dosage)
    m.session.key("ctrl+Home", "Down")
    m.session.key("alt+t", "Down")
    marked = "- non substituable (MTE) " + COMPANION_LINE[2:]
    m.session.wait_until(lambda: marked in lines(m.session.text(dosage)), 10,
                         "the line marked %r (drugdesk shows %r)" % (marked, m.session.text(dosage)))
    time.sleep(0.3)
    m.shoot("drugdesk-dci")
    m.session.key("alt+t", "Up")
    m.session.wait_until(lambda: COMPANION_LINE in lines(m.session.text(dosage)), 10,
                         "the line unmarked (drugdesk shows %r)" % m.session.text(dosage))


def header(m):
    """"Paramètres" › "Entête Ordonnance": the doctor's own header typed in."""
    main = m.main_window()
    m.click(main, "menu item", "Paramètres")
    menu_item = m.find(m.session.application(m.praxo), "menu item", "Entête Ordonnance")
    m.session.click(menu_item)
    try:
        dialog = m.window("EnTête Ordonnance", timeout=5)
    except Failure:
        m.session.key("Escape")
        raise Failure('"Paramètres" › "Entête Ordonnance" opens no window')
    m.shoot_window(dialog, "dialog-entete-ordonnance")
    for name, index, text in DOCTOR_HEADER:
        box = m.find(dialog, "text", name, index=index)
        m.session.click(box)
        m.session.key("ctrl+a")
        m.session.type(text)
    m.click(dialog, "push button", "OK")
    m.session.window_gone(m.praxo, dialog)
    settings = open(os.path.join(m.config, "Praxo", "praxo32.ini"), encoding="utf-8").read()
    if "Claire FONTAINE" not in settings:
        raise Failure("the header typed is not in the settings file")


def print_normal(m):
    """"Normal" prints to the PDF folder; the page carries the header, the patient and the lines."""
    main = m.tab("Prescriptions")
    before = set(os.listdir(m.pdf))
    m.click(main, "push button", "Normal")
    m.session.wait_until(lambda: len(set(os.listdir(m.pdf)) - before) >= 2, 20,
                         "two PDF files (the prescription and its DUPLICATA) in the PDF folder")
    # The first print of the run that goes to PDF files says where they are.
    told = m.answer(None, "OK", containing="enregistré en PDF", shot="dialog-pdf-enregistre")
    if m.pdf not in told:
        raise Failure("the notice after printing does not name the PDF folder: %r" % told)
    time.sleep(1)
    files = sorted(set(os.listdir(m.pdf)) - before)
    texts = {f: pdftotext(os.path.join(m.pdf, f)) for f in files}
    original = [f for f in files if "duplicata" not in f.lower()] or files
    render_page(os.path.join(m.pdf, original[0]), os.path.join(m.shots, "print-normal"))
    problems = []
    # What every copy must show, by part of the page; a text drawn off the page is missing from pdftotext.
    wanted = [
        ("the header typed in Entête Ordonnance", [t for _, _, t in DOCTOR_HEADER]),
        ("the date", ["Le: " + today()]),
        ("the patient and the prescription", ["MOREAU Lucie", "AMOXICILLINE 1 g: qsp 1 mois",
                                              "1 cp matin et soir pendant 8 jours", COMPANION_NAME]),
        ("the renewal", ["Ordonnance à renouveler: 2 fois"]),
        # The practice is a member of an approved association by default.
        ("the association mention at the foot of the page",
         ["Membre d'une association agréée par l'administration fiscale et acceptant à ce titre le réglement "
          "des honoraires par chèque libellé à son nom"]),
    ]
    for part, expected in wanted:
        for f, text in texts.items():
            flat = " ".join(text.split())
            missing = [w for w in expected if " ".join(w.split()) not in flat]
            if missing:
                problems.append("%s: %s missing from %s" % (part, missing, f))
                break  # the other copy is alike
    if not any("DUPLICATA" in t for t in texts.values()):
        problems.append("no DUPLICATA copy among %s" % files)
    if m.text_of(main, "text", "Prescription"):
        problems.append("the prescription was not emptied after printing")
    if problems:
        raise Failure("; ".join(problems))


def pdftotext(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True, check=True,
                          timeout=60).stdout


def render_page(pdf, base):
    subprocess.run(["pdftoppm", "-r", "60", "-png", "-singlefile", "-f", "1", "-l", "1", pdf, base],
                   check=True, timeout=60)


VACCINATIONS = [
    # group          item                 lines added after the date heading
    ("Tetavax",      "1 ère injection",   ["Tetavax: 1 ère injection", "Rappel le:" + in_days(30)]),
]


def vaccination(m):
    """A click on a vaccine dose writes it with its reminder date."""
    main = m.tab("Vaccinations")
    memo = m.find(main, "text", "Vaccinations")
    expected = ["", today(), ""]
    for group, item, added in VACCINATIONS:
        m.click(m.find(main, "panel", group), "radio button", item)
        expected += added
    m.session.wait_until(lambda: [l for l in lines(m.session.text(memo))][:len(expected)] == expected, 10,
                         "the vaccination lines (the memo shows %r)" % m.session.text(memo))
    m.shoot("tab-vaccinations")


RESULTS = [
    # box           value     line in the results
    ("Hb (g/l)",    "135",    "HB:135 g/l"),
    ("HbA1c (%)",   "5.9",    "HBA1c:5.9 %"),
]


def results(m):
    """Results typed with Enter between boxes, "Valider": dated lines, and the weight series shown."""
    main = m.tab("Bilans et Mesures")
    m.click(main, "text", RESULTS[0][0])
    for _, value, _ in RESULTS:
        m.session.type(value)
        m.session.key("Return")
    m.click(main, "push button", "Valider")
    memo = m.find(main, "text", "Résultats bilans")
    expected = ["", today(), ""] + [line for _, _, line in RESULTS]
    m.session.wait_until(lambda: lines(m.session.text(memo))[:len(expected)] == expected, 10,
                         "the result lines (the memo shows %r)" % m.session.text(memo))
    weight = m.text_of(main, "text", "Poids")
    if lines(weight)[:2] != [today(), "64"]:
        raise Failure("the weight series box shows %r" % weight)
    m.shoot("tab-bilans-et-mesures")


def lab_file(request, sampled, haemoglobin, text):
    """A laboratory's result file for PETIT Zoé (demo patient): one report, its text and one haemoglobin."""
    header = ["P0007", "PETIT", "Zoé", "15 avenue Foch", "", "13008 MARSEILLE", "01/01/1972", "", request,
              sampled, "LAB01 LABORATOIRE DES LILAS", "DRMARTIN Docteur Martin"]
    flag = "L" if float(haemoglobin.replace(",", ".")) < 12 else ""
    lab = ["RES|Hémoglobine|HB|N|%s|g/dl|12,0|16,0|%s|F|" % (haemoglobin, flag)]
    return "\r\n".join(header + [text, "****LAB****"] + lab +
                         ["****FINLAB****", "****FIN****", "****FINFICHIER****"]) + "\r\n"


def file_selected_report(m, dialog, containing):
    """"Classer" on the selected line, "Oui" to the question that names the report."""
    m.click(dialog, "push button", "Classer")
    return m.answer(None, "Oui", containing=containing)


def results_inbox(m):
    """Two reports filed out of date order, then the laboratory's corrected one: the series in date order,
    one value per date, the first text marked as replaced."""
    inbox = os.path.join(m.home, "résultats reçus")
    os.makedirs(inbox, exist_ok=True)
    day = datetime.date.today()
    sampled_today, sampled_before = day.strftime("%d/%m/%Y"), (day - datetime.timedelta(days=1)).strftime("%d/%m/%Y")
    # The report sampled today arrives first (older file), the one sampled the day before after it.
    for name, request, sampled, hb, age in (("cr-0050.hpr", "0050", sampled_today, "11,8", 120),
                                            ("cr-0049.hpr", "0049", sampled_before, "12,5", 60)):
        path = os.path.join(inbox, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(lab_file(request, sampled, hb, "Numération formule sanguine."))
        os.utime(path, (time.time() - age, time.time() - age))
    number = m.query('SELECT "N°Dossier" FROM "donnees" WHERE "Nom" = ?', "PETIT")[0][0]

    main = m.main_window()
    m.click(main, "menu item", "Enregistrements")
    m.session.click(m.find(m.session.application(m.praxo), "menu item", "Résultats reçus..."))
    dialog = m.window("Résultats reçus")
    m.session.wait_active(m.session.name(dialog))
    time.sleep(0.5)
    m.shoot_window(dialog, "dialog-resultats-recus")
    file_selected_report(m, dialog, "Classer le compte rendu du " + sampled_today)
    file_selected_report(m, dialog, "Classer le compte rendu du " + sampled_before)
    hb = m.query('SELECT "Hb" FROM "stat" WHERE "N°Dossier" = ?', number)[0][0]
    if lines(hb)[:4] != [sampled_before, "125", sampled_today, "118"]:
        m.fault("the Hb series after two reports filed out of date order is %r" % hb)

    with open(os.path.join(inbox, "cr-0049-corrige.hpr"), "w", encoding="utf-8") as f:
        f.write(lab_file("0049", sampled_before, "12,7", "Numération formule sanguine, résultat corrigé."))
    m.click(dialog, "push button", "Actualiser", settle=1.0)
    m.shoot_window(dialog, "dialog-resultats-recus-corrige")
    asked = file_selected_report(m, dialog, "Classer le compte rendu du " + sampled_before)
    if "le remplace dans les séries" not in asked:
        m.fault("the question for the corrected report does not say it replaces the first: %r" % asked)
    m.click(dialog, "push button", "Fermer")
    m.session.window_gone(m.praxo, dialog)
    hb = m.query('SELECT "Hb" FROM "stat" WHERE "N°Dossier" = ?', number)[0][0]
    if lines(hb)[:5] != [sampled_before, "127", sampled_today, "118", ""]:
        m.fault("the Hb series after the corrected report is %r" % hb)
    bilans = m.query('SELECT "Bilans" FROM "ANTE" WHERE "N°Dossier" = ?', number)[0][0]
    if bilans.count("(Remplacé par le compte rendu corrigé") != 1:
        m.fault("the first report is not marked as replaced once in Bilans:\n" + bilans)


def weight_chart(m):
    """"Statistiques", "Poids": a blue bar for the weighing of the day."""
    main = m.tab("Statistiques")
    chart = m.find(main, None, "Tableau")
    x, y, w, h = m.session.extents(chart)
    before = blue_pixels(m.session.screen_pixels(x, y, w, h))
    m.click(m.find(main, "panel", "Mesures"), "radio button", "Poids", settle=1.0)
    after = blue_pixels(m.session.screen_pixels(x, y, w, h))
    m.shoot("tab-statistiques")
    if after < 200 or after <= before:
        raise Failure("no bar drawn on the chart (blue pixels before %d, after %d)" % (before, after))


def blue_pixels(rows):
    return sum(1 for row in rows for r, g, b in row if b > 150 and r < 90 and g < 90)


def search_by_name(m):
    """F7, the first letters of the name, Enter: that patient is shown."""
    main = m.main_window()
    m.session.key("F7")
    dialog = m.window("rechercher")
    m.session.wait_active(m.session.name(dialog))
    m.session.type("DUR")
    time.sleep(0.5)
    m.shoot_window(dialog, "dialog-rechercher")
    m.session.key("Return")
    m.session.window_gone(m.praxo, dialog)
    shown = m.text_of(main, "text", "Dossier en cours")
    if shown != "DURAND Céline":
        raise Failure("after the search the current patient is %r, expected 'DURAND Céline'" % shown)
    if not m.tab_shown(m.find(main, "page tab", "Identité")):
        raise Failure("the Identité tab is not shown after the search")


def notes_then_close_box(m):
    """Notes typed in the consultation memo, then the close box (Alt+F4) and "Oui": the notes are kept."""
    main = m.tab("Consultation")
    memo = m.find(main, "text", "Consultation")
    m.session.click(memo)
    m.answer("Ajouter la Date", "Non", containing="Date du jour?")
    m.session.key("ctrl+End")
    m.session.type(TYPED_NOTE)
    m.session.wait_until(lambda: TYPED_NOTE in m.session.text(memo), 10, "the typed note in the memo")
    m.session.key("alt+F4")
    m.answer("PRAXO 2006", "Oui", containing="Quitter Praxo 2006?", shot="dialog-quitter")
    if m.praxo.wait_exit(15) is None:
        raise Failure("praxo32 is still running after the close question was answered Oui")
    stored = m.query('SELECT "Consultation" FROM "CONSULT" WHERE "N°Dossier" = ?', m.numbers["DURAND"])
    if not stored or TYPED_NOTE not in (stored[0][0] or ""):
        raise Failure("the notes typed before closing were lost: the database holds %r" % stored)


def end_praxo(m):
    """Way round: make sure the program has ended."""
    if m.praxo and m.praxo.running():
        m.praxo.stop()


def restart(m):
    """The next start asks for the password once; Escape does not end the program; the notes are there."""
    m.start_praxo()
    dialog = m.window("Praxo 2006", containing="Mot de Passe", role="dialog", timeout=60)
    m.shoot_window(dialog, "password")
    if m.session.shows_text(dialog, "Choisissez votre mot de passe:"):
        raise Failure("the second start asks for a new password again")
    m.session.wait_active(m.session.name(dialog))
    m.session.key("Escape")
    time.sleep(1)
    if not m.praxo.running():
        raise Failure("Escape in the password dialog ended the program")


def restart_after_escape(m):
    """Way round: start the program again."""
    if not m.praxo.running():
        m.start_praxo()
        m.window("Praxo 2006", containing="Mot de Passe", role="dialog", timeout=60)


def login(m):
    """The password typed once, Enter, Enter on OK; the notes typed before the close box are shown."""
    dialog = m.window("Praxo 2006", containing="Mot de Passe", role="dialog")
    m.session.wait_active(m.session.name(dialog))
    m.session.type(PASSWORD)
    m.session.key("Return")
    m.session.key("Return")
    try:
        m.session.window_gone(m.praxo, dialog, timeout=5)
    except Failure:
        raise Failure("Enter on the focused OK button did not press it: the password dialog is still open")


def login_with_space(m):
    """Way round: Space presses the focused OK button."""
    dialog = m.window("Praxo 2006", containing="Mot de Passe", role="dialog")
    m.session.key("space")
    m.session.window_gone(m.praxo, dialog, timeout=5)


def notes_shown_again(m):
    """Search DURAND again; the consultation notes hold the text typed before the close box."""
    search_by_name(m)
    main = m.tab("Consultation")
    notes = m.text_of(main, "text", "Consultation")
    if TYPED_NOTE not in notes:
        raise Failure("the consultation notes of DURAND Céline show %r, without the note typed before closing"
                      % notes)


def quit_with_button(m):
    """"Quitter" on the tool bar, "Oui": the program ends."""
    main = m.main_window()
    m.click(main, "push button", "Quitter")
    m.answer("PRAXO 2006", "Oui", containing="Quitter Praxo 2006?")
    if m.praxo.wait_exit(15) is None:
        raise Failure("praxo32 is still running after Quitter and Oui")


def window_titles(m):
    """Every window met carries exactly its caption."""
    wrong = ["%r (expected %r)" % (seen, expected) for seen, expected in sorted(m.expected_titles.items())
             if seen != expected]
    if wrong:
        raise Failure("window titles with more than their caption: " + ", ".join(wrong))


# name, what the doctor does and sees, the step, the way round when it fails (None: the morning stops)
STEPS = [
    ("practice",            "a fresh demo practice printing to PDF files",          make_practice,          None),
    ("first-start",         "praxo32 starts and asks for a new password",           first_start,            None),
    ("no-patient-shown",    "no patient behind the password dialog",                nothing_before_password, "go on"),
    ("password",            "password typed twice, Enter to confirm",               choose_password,        press_ok_with_space),
    ("new-patient",         "F8, Oui, identity typed with Enter between boxes",     new_patient,            None),
    ("validate-then-F8",    "F10, click OK, then F8 works at the first press",      validate_then_new,      None),
    ("vitale-card",         "card text on the clipboard, F8: the file is filled",   vitale_card,            None),
    ("consultation",        "date heading, normal examination, weight, pressure",   consultation,           None),
    ("paste-refused",       "Edition › Coller on Consultation, answered Non",       paste_refused,          "go on"),
    ("archive",             "Ajout archives, then Archives shows them",             archive,                "go on"),
    ("prescription",        "a drug picked, dosage items clicked, Ok",              prescription,           prescription_by_actions),
    ("drug-companion",      "drugdesk started from Vidal, a product sent back",     companion,              "go on"),
    ("header",              "Paramètres › Entête Ordonnance, header typed",         header,                 "go on"),
    ("print",               "Normal prints the header, patient and lines to PDF",   print_normal,           "go on"),
    ("vaccination",         "a Tetavax dose with its reminder",                     vaccination,            "go on"),
    ("results",             "results typed, Valider; the weight series shown",      results,                "go on"),
    ("weight-chart",        "Statistiques › Poids draws the weight bar",            weight_chart,           "go on"),
    ("results-inbox",       "two reports filed out of date order, then a correction", results_inbox,        "go on"),
    ("search",              "F7, DUR, Enter: DURAND Céline",                         search_by_name,         None),
    ("drug-companion-no-height", "drugdesk for a patient never measured",          companion_no_height,    "go on"),
    ("close-box-keeps-notes", "notes typed, Alt+F4, Oui: the notes are stored",     notes_then_close_box,   end_praxo),
    ("restart",             "next start: password once; Escape does not quit",      restart,                restart_after_escape),
    ("login",               "password, Enter, Enter on OK",                          login,                  login_with_space),
    ("notes-shown-again",   "the notes typed before closing are shown again",       notes_shown_again,      "go on"),
    ("quit",                "Quitter, Oui: the program ends",                        quit_with_button,       end_praxo),
    ("window-titles",       "every window title is exactly its caption",            window_titles,          "go on"),
]


def run(args):
    names = [s[0] for s in STEPS]
    skip = set(filter(None, (args.skip or "").split(",")))
    for name in skip | ({args.until} if args.until else set()):
        if name not in names:
            sys.exit("unknown step %r; the steps are: %s" % (name, ", ".join(names)))
    # A runner's timeout or ^C still ends the programs and the display (the finally below).
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(sig, lambda number, frame: sys.exit("e2e: ended by signal %d" % number))
    m = Morning(args)
    results = []
    stopped = None
    started = time.monotonic()
    try:
        m.session.start()
        m.say("e2e: display %s, output in %s" % (m.session.display, m.out))
        for name, what, step, recover in STEPS:
            if stopped or name in skip:
                results.append((name, "NOT RUN" if stopped else "SKIPPED", 0.0, stopped or "--skip"))
                continue
            m.say("e2e: %-22s %s" % (name, what))
            status, seconds, reason, went_through = run_step(m, step)
            results.append((name, status, seconds, reason))
            if status == "FAIL":
                m.say("e2e: %s FAILED: %s" % (name, reason))
                note_failure(m, name)
                if went_through:
                    pass  # the step went to its end: its faults are reported, the morning goes on
                elif args.stop_on_failure or recover is None:
                    stopped = "after %s failed" % name
                elif recover != "go on":
                    m.say("e2e: %s: way round: %s" % (name, (recover.__doc__ or "").strip()))
                    status2, _, reason2, _ = run_step(m, recover)
                    if status2 == "FAIL":
                        m.say("e2e: %s: the way round failed too: %s" % (name, reason2))
                        note_failure(m, name + "-way-round")
                        stopped = "after %s failed and its way round too" % name
            if args.until == name:
                stopped = "--until %s" % args.until
        if args.keep:
            m.say("e2e: --keep: the session stays up; press Enter (or send SIGTERM) to end it. To look:\n"
                  "  DISPLAY=%s DBUS_SESSION_BUS_ADDRESS='%s' XDG_RUNTIME_DIR=%s" % (
                      m.session.display, m.session.bus_address, m.session.runtime_dir))
            try:
                input()
            except EOFError:
                signal.pause()
    finally:
        m.session.stop()
    report(results, time.monotonic() - started)
    return 1 if any(r[1] == "FAIL" for r in results) else 0


def run_step(m, step):
    """Runs one step: (status, seconds, reason, whether it went to its end)."""
    m.faults = []
    t0 = time.monotonic()
    try:
        step(m)
    except Exception as error:
        reason = str(error) if isinstance(error, Failure) else traceback.format_exc()
        return "FAIL", time.monotonic() - t0, "; ".join(m.faults + [reason]), False
    if m.faults:
        return "FAIL", time.monotonic() - t0, "; ".join(m.faults), True
    return "PASS", time.monotonic() - t0, "", True


def note_failure(m, name):
    """What the screen showed when a step failed: a picture and the accessible tree of praxo32."""
    folder = os.path.join(m.out, "failures")
    os.makedirs(folder, exist_ok=True)
    try:
        m.session.screenshot(os.path.join(folder, name + ".png"))
        if m.praxo and m.praxo.running():
            with open(os.path.join(folder, name + ".tree.txt"), "w", encoding="utf-8") as f:
                f.write("\n".join(m.session.dump(m.session.application(m.praxo, timeout=2))))
    except Exception as error:
        m.say("e2e: (could not record the failure of %s: %s)" % (name, error))


def report(results, total):
    print("\n%-24s %-8s %7s  %s" % ("step", "result", "seconds", "why"))
    for name, status, seconds, why in results:
        first = (why or "").strip().splitlines()
        print("%-24s %-8s %7.1f  %s" % (name, status, seconds, first[0] if first else ""))
        for line in first[1:]:
            print("%42s%s" % ("", line))
    print("total %.1f s" % total, flush=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="the build's bin folder (praxo32, drugdesk, vdl-import)")
    parser.add_argument("--repo", default=os.path.dirname(os.path.dirname(here)), help="the source tree")
    parser.add_argument("--out", default=os.path.join(os.getcwd(), "e2e"), help="practice, PDFs, screenshots")
    parser.add_argument("--list", action="store_true", help="list the steps and stop")
    parser.add_argument("--skip", help="steps to leave out, by name, comma separated")
    parser.add_argument("--until", help="stop after this step")
    parser.add_argument("--stop-on-failure", action="store_true", help="no way round: stop at the first failure")
    parser.add_argument("--keep", action="store_true", help="leave the session up at the end, for a look")
    args = parser.parse_args()
    if args.list:
        for name, what, _, recover in STEPS:
            print("%-24s %s%s" % (name, what, "" if recover else "  (the morning stops if it fails)"))
        return 0
    # What an earlier run left (its practice, PDFs, pictures) must not be read as this run's.
    for sub in ("practice", "config", "pdf", "session", "failures", "screenshots"):
        shutil.rmtree(os.path.join(args.out, sub), ignore_errors=True)
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
