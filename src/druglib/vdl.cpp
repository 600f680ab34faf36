// The C functions of libvdl.so: thin wrappers turning the session's answers into Windows-1252 bytes.
#include "druglib/vdl.h"

#include "druglib/Text.h"
#include "druglib/VdlSession.h"

#include <mutex>

using praxo::druglib::fromCallerText;
using praxo::druglib::VdlSession;

namespace {

// The whole library state: one session and the buffer of the last answer, guarded by one mutex so
// that calls from several threads run one at a time.
struct State
{
    std::mutex mutex;
    VdlSession session;
    // Holds the bytes of the last text answer; each new answer replaces them, which is why a
    // returned pointer is only valid until the next call.
    QByteArray answer;
};

// Never destroyed: a database connection closed during static destruction could outlive Qt's own
// globals. The operating system closes the read-only file at exit.
State &state()
{
    // A function-local static is initialised once even when threads race on the first call; the
    // object it points to is never deleted.
    static State *s = new State;
    return *s;
}

// Converts to Windows-1252 into the shared buffer and returns its data, which QByteArray keeps
// zero-terminated.
const char *keep(State &s, const QString &text)
{
    s.answer = praxo::druglib::toWin1252(text);
    return s.answer.constData();
}

} // namespace

extern "C" {

int32_t VDL_Ini(const char *base)
{
    State &s = state();
    // Every entry point holds the same lock for the whole call, including the conversion into the
    // shared buffer.
    std::lock_guard lock(s.mutex);
    s.session.ini(fromCallerText(base));
    // Reports the state after the call, so 0 also means that a database open before is now closed.
    return s.session.database().isOpen() ? 1 : 0;
}

void VDL_Close(void)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.session.close();
}

const char *VDL_GetDataBaseName(void)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return keep(s, s.session.databaseName());
}

const char *VDL_GetClinicalTables(void)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return keep(s, s.session.clinicalTables());
}

const char *VDL_GetProducts(const char *text, int32_t mode, int32_t maxLines, int32_t options)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return keep(s, s.session.products(fromCallerText(text), mode, maxLines, options));
}

const char *VDL_Cip(const char *code)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return keep(s, s.session.cip(fromCallerText(code)));
}

const char *VDL_Doc(const char *code, int32_t kind, int32_t section)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return keep(s, s.session.doc(fromCallerText(code), kind, section));
}

const char *VDL_GetCIPGenGroup(const char *code)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return keep(s, s.session.genericGroup(fromCallerText(code)));
}

const char *VDL_GetCommonName(const char *code)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return keep(s, s.session.commonName(fromCallerText(code)));
}

int32_t VDL_CreatePatient(const char *sex, int32_t age, int32_t height, int32_t weight,
                          int32_t pregnancyWeeks, float clearance)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // The float clearance widens to double in the profile.
    return s.session.createPatient(fromCallerText(sex), age, height, weight, pregnancyWeeks, clearance);
}

const char *VDL_GetAllergySubstances(const char *line)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return keep(s, s.session.allergySubstances(fromCallerText(line)));
}

int32_t VDL_SetPatientAllergies(int32_t profile, const char *code, const char *extra)
{
    // extra is accepted for the C signature and never read.
    Q_UNUSED(extra);
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.session.setPatientAllergies(profile, fromCallerText(code));
}

void VDL_ReleaseAllPatients(int32_t all)
{
    // Every profile is released whatever value all has.
    Q_UNUSED(all);
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.session.releaseAllPatients();
}

int32_t VDL_CreateOrdo(int32_t profile, const char *codes, int32_t reserved1, int32_t reserved2)
{
    // Both reserved arguments are accepted for the C signature and never read.
    Q_UNUSED(reserved1);
    Q_UNUSED(reserved2);
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.session.createOrdo(profile, fromCallerText(codes));
}

void VDL_ReleaseAllOrdos(void)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.session.releaseAllOrdos();
}

const char *VDL_Iam1(int32_t level, const char *code, const char *codes)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Both texts are decoded from the caller's encoding before the session sees them.
    return keep(s, s.session.iam1(level, fromCallerText(code), fromCallerText(codes)));
}

const char *VDL_GetAlertOnInsuffRenale(int32_t ordo)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return keep(s, s.session.renalAlert(ordo));
}

const char *VDL_GetRenalLimit(int32_t ordo)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return keep(s, s.session.renalLimit(ordo));
}

const char *VDL_GetAlertOnPregnancy(int32_t ordo)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return keep(s, s.session.pregnancyAlert(ordo));
}

const char *VDL_GetAlertOnAllergies(int32_t ordo)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return keep(s, s.session.allergyAlert(ordo));
}

const char *VDL_GetAlertOnDuplicateSubstance(int32_t ordo)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return keep(s, s.session.duplicateSubstanceAlert(ordo));
}

} // extern "C"
