// The HPRIM Santé form of laboratory results: one record a line (`H` header, `P` patient, `OBR` request,
// `OBX` result, `C` comment, `L` end), with the separators its header declares.
#pragma once

#include "ResultFile.h"

#include <QDate>
#include <QString>

namespace praxo::followup {

class HprimSanteReader
{
public:
    // `today` bounds the birth dates.
    explicit HprimSanteReader(QDate today) : m_today(today) {}

    ResultFileContents read(const QString &text) const;

private:
    QDate m_today;
};

} // namespace praxo::followup
