// The main menu as data: menus, items in order, shortcuts and the command each item runs.
#pragma once

#include <QString>
#include <array>

namespace praxo::shell {

// The commands a menu item can run; None goes with the separator rows.
enum class Command {
    None,
    Agenda,
    RecordsPrevious, // "&Précédent" of "Enregistrements": says where the move to the previous file is
    ShowIdentite,
    ShowConsultation,
    ShowPrescriptions,
    ShowVaccinations,
    ShowBilans,
    ShowStatistiques,
    Calculator,
    PrinterSetup,
    NewWindow,
    Quit,
    CopyAddress,
    PasteAddress,
    Separator100,
    CancelEntry,
    SearchByName,
    SearchByNumber,
    PrintNormal,
    DeleteFromMenu,
    HeaderEditor,
    Margins,
    Messaging,
    DatabaseSettings,
    ImportParadox,
    ReceivedResults,
    ChangeHistory,
    BackupSettings,
    RestoreBackup,
    EditDrugs,
    EditHistoryWords,
    EditReasons,
    EditExamination,
    RecallList,
    About,
    Help,
};

// One row of the menu table. Read in order, a row with an empty menu adds its item to the menu
// opened by the last row that named one, so the first row must name a menu.
struct MenuRow
{
    const char16_t *menu; // starts a new menu when not empty
    const char16_t *item; // "-" is a separator line
    // Empty means no shortcut; only "&Précédent" and "&Suivant" have one, F11 and F12.
    const char16_t *shortcut;
    // A "-" row carries Command::None.
    Command command;
};

// 47 rows fill the array exactly, in seven menus: 16 in Menu Principal, 2 in Edition, 11 in
// Enregistrements, 10 in Paramètres, 1 in Médicaments, 5 in Listes consult. and 2 in "?". An "&"
// marks the mnemonic letter in the Qt manner. Fewer rows than the declared size would still
// compile and leave rows with null pointers, so any added row must raise the count.
inline constexpr std::array<MenuRow, 47> mainMenuRows{{
    {u"&Menu Principal", u"&Agenda", u"", Command::Agenda},
    {u"", u"-", u"", Command::None},
    {u"", u"&Identité", u"", Command::ShowIdentite},
    {u"", u"&Consultation", u"", Command::ShowConsultation},
    {u"", u"&Prescriptions", u"", Command::ShowPrescriptions},
    {u"", u"&Vaccinations", u"", Command::ShowVaccinations},
    {u"", u"&Bilans et Mesures", u"", Command::ShowBilans},
    {u"", u"&Statistiques", u"", Command::ShowStatistiques},
    {u"", u"-", u"", Command::None},
    {u"", u"Calculatrice", u"", Command::Calculator},
    {u"", u"-", u"", Command::None},
    {u"", u"&Configurer l'imprimante", u"", Command::PrinterSetup},
    {u"", u"-", u"", Command::None},
    {u"", u"Ouvrir une nouvelle fenêtre", u"", Command::NewWindow},
    {u"", u"-", u"", Command::None},
    {u"", u"&Quitter", u"", Command::Quit},
    {u"&Edition", u"&Copier", u"", Command::CopyAddress},
    {u"", u"C&oller", u"", Command::PasteAddress},
    {u"En&registrements", u"&Précédent", u"F11", Command::RecordsPrevious},
    {u"", u"&Suivant", u"F12", Command::Separator100},
    {u"", u"-", u"", Command::None},
    {u"", u"&Nouveau", u"", Command::CancelEntry},
    {u"", u"&Chercher", u"", Command::SearchByName},
    {u"", u"C&hercher par N°", u"", Command::SearchByNumber},
    {u"", u"&Valider", u"", Command::PrintNormal},
    {u"", u"&Supprimer", u"", Command::DeleteFromMenu},
    {u"", u"-", u"", Command::None},
    {u"", u"Résultats reçus...", u"", Command::ReceivedResults},
    {u"", u"Hist&orique des modifications", u"", Command::ChangeHistory},
    {u"&Paramètres", u"Entête Ordonnance", u"", Command::HeaderEditor},
    {u"", u"-", u"", Command::None},
    {u"", u"&Marges Imprimante", u"", Command::Margins},
    {u"", u"-", u"", Command::None},
    {u"", u"Messa&gerie", u"", Command::Messaging},
    {u"", u"-", u"", Command::None},
    {u"", u"Base de données...", u"", Command::DatabaseSettings},
    {u"", u"&Sauvegarde...", u"", Command::BackupSettings},
    {u"", u"&Restaurer une sauvegarde...", u"", Command::RestoreBackup},
    {u"", u"Importer des tables Paradox...", u"", Command::ImportParadox},
    {u"M&édicaments", u"Ajout", u"", Command::EditDrugs},
    {u"&Listes consult.", u"&Antécédents", u"", Command::EditHistoryWords},
    {u"", u"&Motif", u"", Command::EditReasons},
    {u"", u"&Examen Clinique", u"", Command::EditExamination},
    {u"", u"-", u"", Command::None},
    {u"", u"&Rappels dus...", u"", Command::RecallList},
    {u"&?", u"A &Propos", u"", Command::About},
    {u"", u"&Aide", u"", Command::Help},
}};

// Help page of each tab, in tab order, in the practice folder's "Help" folder.
inline constexpr std::array<const char16_t *, 6> helpPages{
    u"Identité.html",     u"Consultation.html", u"Prescription.html",
    u"Vaccinations.html", u"Bilans.html",       u"Statistiques.html",
};

} // namespace praxo::shell
