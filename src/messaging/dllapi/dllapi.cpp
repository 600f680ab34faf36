// The Apicrypt library: encrypts the clear file with OpenPGP for the user's key kept in "clefs".
//
// APICcrypter2(clear file, Apicrypt user, folder ending with "/", null, null, null, 0) writes the
// ASCII-armoured result as "<clear file name>.api" in the folder. The keys of "clefs" are imported
// into a keyring of its own that lives only for the call: the doctor's own keyring is never touched.
// On any failure nothing is written, a line goes to the standard error, and the result is not 0.
#include <gpgme.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum Result : int {
    Ok = 0,
    BadArguments = 1,
    NoEngine = 2,
    NoKeyring = 3,
    NoKey = 4,
    NoClearFile = 5,
    EncryptionFailed = 6,
    WriteFailed = 7,
};

// A key file far larger than any public key is not one.
constexpr std::uintmax_t kMaxKeyFileSize = 1 << 20;

int fail(Result result, const std::string &what)
{
    std::fprintf(stderr, "dllapi: %s\n", what.c_str());
    return result;
}

std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

bool readFile(const fs::path &path, std::string &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A user id names the Apicrypt user when its address is the user or starts with the user and "@".
bool namesUser(const gpgme_user_id_t uid, const std::string &user)
{
    if (!uid->email || uid->revoked || uid->invalid)
        return false;
    const std::string email = lower(uid->email);
    return email == user || email.rfind(user + "@", 0) == 0;
}

bool usable(const gpgme_key_t key)
{
    return !key->revoked && !key->expired && !key->disabled && !key->invalid && key->can_encrypt;
}

struct TempHome
{
    fs::path path;
    ~TempHome()
    {
        if (path.empty())
            return;
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

struct Context
{
    gpgme_ctx_t ctx = nullptr;
    std::vector<gpgme_key_t> keys;
    gpgme_data_t in = nullptr;
    gpgme_data_t out = nullptr;
    ~Context()
    {
        for (gpgme_key_t k : keys)
            gpgme_key_unref(k);
        if (in)
            gpgme_data_release(in);
        if (out)
            gpgme_data_release(out);
        if (ctx)
            gpgme_release(ctx);
    }
};

int encrypt(const char *clearFile, const char *apicryptUser, const char *folder)
{
    if (!clearFile || !apicryptUser || !folder || !*apicryptUser)
        return fail(BadArguments, "missing argument");
    const std::string user = lower(apicryptUser);
    const fs::path clearPath(clearFile);
    const fs::path outFolder(folder);
    const fs::path keys = outFolder / "clefs";

    gpgme_check_version(nullptr);
    if (gpgme_engine_check_version(GPGME_PROTOCOL_OpenPGP) != GPG_ERR_NO_ERROR)
        return fail(NoEngine, "no usable OpenPGP engine (gpg)");

    TempHome home;
    {
        std::string pattern = (fs::temp_directory_path() / "dllapi-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return fail(NoKeyring, std::string("temporary keyring: ") + std::strerror(errno));
        home.path = pattern;
        // Public keys need no agent: none is started, so none outlives the call.
        std::ofstream conf(home.path / "gpg.conf");
        conf << "no-autostart\n";
    }

    Context c;
    if (gpgme_new(&c.ctx) != GPG_ERR_NO_ERROR ||
        gpgme_ctx_set_engine_info(c.ctx, GPGME_PROTOCOL_OpenPGP, nullptr, home.path.c_str()) !=
            GPG_ERR_NO_ERROR)
        return fail(NoKeyring, "cannot open the temporary keyring");
    gpgme_set_armor(c.ctx, 1);
    gpgme_set_offline(c.ctx, 1);

    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(keys, ec)) {
        std::error_code sizeEc;
        if (!entry.is_regular_file(sizeEc) || entry.file_size(sizeEc) > kMaxKeyFileSize)
            continue;
        std::string bytes;
        if (!readFile(entry.path(), bytes))
            continue;
        gpgme_data_t data = nullptr;
        if (gpgme_data_new_from_mem(&data, bytes.data(), bytes.size(), 1) != GPG_ERR_NO_ERROR)
            continue;
        gpgme_op_import(c.ctx, data); // files that hold no key are passed over
        gpgme_data_release(data);
    }
    if (ec)
        return fail(NoKey, "cannot read the folder " + keys.string() + ": " + ec.message());

    if (gpgme_op_keylist_start(c.ctx, nullptr, 0) == GPG_ERR_NO_ERROR) {
        gpgme_key_t key = nullptr;
        while (gpgme_op_keylist_next(c.ctx, &key) == GPG_ERR_NO_ERROR) {
            bool match = false;
            for (gpgme_user_id_t uid = key->uids; uid && !match; uid = uid->next)
                match = namesUser(uid, user);
            if (match && usable(key)) {
                c.keys.push_back(key);
            } else {
                gpgme_key_unref(key);
            }
        }
        gpgme_op_keylist_end(c.ctx);
    }
    if (c.keys.empty())
        return fail(NoKey, "no usable key for " + user + " in " + keys.string());

    std::string clear;
    if (!readFile(clearPath, clear))
        return fail(NoClearFile, "cannot read " + clearPath.string());
    std::vector<gpgme_key_t> recipients = c.keys;
    recipients.push_back(nullptr);
    if (gpgme_data_new_from_mem(&c.in, clear.data(), clear.size(), 1) != GPG_ERR_NO_ERROR ||
        gpgme_data_new(&c.out) != GPG_ERR_NO_ERROR)
        return fail(EncryptionFailed, "out of memory");
    // The keys of "clefs" are trusted because the practice put them there.
    const gpgme_error_t err =
        gpgme_op_encrypt(c.ctx, recipients.data(), GPGME_ENCRYPT_ALWAYS_TRUST, c.in, c.out);
    if (err != GPG_ERR_NO_ERROR)
        return fail(EncryptionFailed, std::string("encryption: ") + gpgme_strerror(err));

    size_t length = 0;
    char *armoured = gpgme_data_release_and_get_mem(c.out, &length);
    c.out = nullptr;
    if (!armoured)
        return fail(EncryptionFailed, "no encrypted output");
    const std::string result(armoured, length);
    gpgme_free(armoured);

    // The main program takes the file's appearance for completion: it must appear whole.
    const fs::path target = outFolder / (clearPath.filename().string() + ".api");
    const fs::path partial = outFolder / (clearPath.filename().string() + ".api.part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(result.data(), std::streamsize(result.size()));
        out.close();
        if (!out) {
            fs::remove(partial, ec);
            return fail(WriteFailed, "cannot write " + partial.string());
        }
    }
    fs::rename(partial, target, ec);
    if (ec) {
        fs::remove(partial, ec);
        return fail(WriteFailed, "cannot write " + target.string());
    }
    return Ok;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int APICcrypter2(const char *clearFile,
                                                                   const char *apicryptUser,
                                                                   const char *folder, const char *,
                                                                   const char *, const char *, int)
{
    try {
        return encrypt(clearFile, apicryptUser, folder);
    } catch (const std::exception &e) {
        return fail(WriteFailed, e.what());
    }
}
