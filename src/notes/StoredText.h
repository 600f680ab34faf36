// Helpers for writes that change stored memo texts of one or more records in one transaction.
#pragma once

#include "data/StoredText.h"

namespace praxo::notes::detail {

using data::rereadAfterFailure;
using data::storePendingRecord;

} // namespace praxo::notes::detail
