// The journal rows of a patient as the history window shows them: French names, values, words added.
#pragma once

#include "data/Journal.h"

#include <QString>

namespace praxo::backup {

struct HistoryLine
{
    QString when; // local time, dd/MM/yyyy HH:mm:ss
    QString workstation;
    QString user;
    QString action; // "Modification", "Ajout", "Résultats de laboratoire classés"...
    QString table;  // "Consultation", not "CONSULT.DB"
    QString field;  // "Notes de consultation"
    QString before; // a short field's value, a memo's size
    QString after;  // the same, or the first words of an append
    QString detail;
    QString hash; // of the new text (an append's: of the text added)
};

HistoryLine historyLine(const data::JournalEntry &entry);

} // namespace praxo::backup
