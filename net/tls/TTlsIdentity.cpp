#include "net/tls/TTlsIdentity.h"

#include "net/HexText.h"

#include <gnutls/abstract.h>
#include <gnutls/crypto.h>
#include <gnutls/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t MaxKeyFile = 64 * 1024;

std::string KeyIdOf(gnutls_x509_crt_t crt) {
    unsigned char id[32];
    std::size_t size = sizeof id;
    if (gnutls_x509_crt_get_key_id(crt, GNUTLS_KEYID_USE_SHA256, id, &size) < 0 ||
        size != sizeof id)
        return {};
    return HexText(id, size);
}

bool ReadSmallFile(const std::string& path, std::string& out, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno != ENOENT)
            error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (off_t)MaxKeyFile) {
        error = path + ": not a key file";
        close(fd);
        return false;
    }
    // Only the user may read the key; a copy restored with looser modes is
    // taken back first.
    if ((st.st_mode & 077) != 0)
        fchmod(fd, 0600);
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
        ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    out.resize(got);
    return true;
}

bool MakeFolder(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    std::string dir = path.substr(0, slash);
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (!MakeFolder(dir))
        return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Written whole under a temporary name, then renamed: a start that is cut
// short never leaves half a key to be read next time.
bool WritePrivate(const std::string& path, const std::string& bytes, std::string& error) {
    if (!MakeFolder(path)) {
        error = path + ": the folder cannot be made";
        return false;
    }
    std::string temp = path + ".new";
    unlink(temp.c_str());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = temp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
              fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string NewKeyPem(std::string& error) {
    gnutls_x509_privkey_t key = nullptr;
    gnutls_datum_t pem{};
    std::string out;
    if (gnutls_x509_privkey_init(&key) >= 0 &&
        gnutls_x509_privkey_generate(key, GNUTLS_PK_EDDSA_ED25519, 0, 0) >= 0 &&
        gnutls_x509_privkey_export2_pkcs8(key, GNUTLS_X509_FMT_PEM, nullptr, GNUTLS_PKCS_PLAIN,
                                          &pem) >= 0)
        out.assign(reinterpret_cast<const char*>(pem.data), pem.size);
    else
        error = "no key could be made";
    gnutls_free(pem.data);
    if (key)
        gnutls_x509_privkey_deinit(key);
    return out;
}

} // namespace

TTlsIdentity::~TTlsIdentity() {
    if (Creds)
        gnutls_certificate_free_credentials(Creds);
}

std::unique_ptr<TTlsIdentity> TTlsIdentity::LoadOrCreate(const std::string& path,
                                                         std::string& error) {
    std::string pem;
    if (!ReadSmallFile(path, pem, error)) {
        if (!error.empty())
            return nullptr;
        pem = NewKeyPem(error);
        if (pem.empty() || !WritePrivate(path, pem, error))
            return nullptr;
    }
    std::unique_ptr<TTlsIdentity> identity(new TTlsIdentity);
    if (!identity->Build(pem, error))
        return nullptr;
    return identity;
}

bool TTlsIdentity::Build(const std::string& keyPem, std::string& error) {
    gnutls_x509_privkey_t key = nullptr;
    gnutls_x509_crt_t crt = nullptr;
    gnutls_datum_t in{reinterpret_cast<unsigned char*>(const_cast<char*>(keyPem.data())),
                      static_cast<unsigned>(keyPem.size())};
    bool ok = false;
    do {
        if (gnutls_x509_privkey_init(&key) < 0 ||
            gnutls_x509_privkey_import2(key, &in, GNUTLS_X509_FMT_PEM, nullptr, 0) < 0) {
            error = "the key file holds no key";
            break;
        }
        unsigned char serial[8];
        if (gnutls_x509_crt_init(&crt) < 0 ||
            gnutls_rnd(GNUTLS_RND_NONCE, serial, sizeof serial) < 0)
            break;
        serial[0] &= 0x7f; // a positive serial number
        const std::time_t now = std::time(nullptr);
        static const char cn[] = "Quorvane";
        if (gnutls_x509_crt_set_version(crt, 3) < 0 ||
            gnutls_x509_crt_set_serial(crt, serial, sizeof serial) < 0 ||
            gnutls_x509_crt_set_activation_time(crt, now - 24 * 3600) < 0 ||
            gnutls_x509_crt_set_expiration_time(crt, now + 10L * 365 * 24 * 3600) < 0 ||
            gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, cn, sizeof cn - 1) <
                0 ||
            gnutls_x509_crt_set_key(crt, key) < 0 ||
            gnutls_x509_crt_sign2(crt, crt, key, GNUTLS_DIG_SHA512, 0) < 0) {
            error = "no certificate could be made";
            break;
        }
        Digest = KeyIdOf(crt);
        if (Digest.empty() || gnutls_certificate_allocate_credentials(&Creds) < 0 ||
            gnutls_certificate_set_x509_key(Creds, &crt, 1, key) < 0) {
            error = "the key cannot be used";
            break;
        }
        ok = true;
    } while (false);
    if (crt)
        gnutls_x509_crt_deinit(crt);
    if (key)
        gnutls_x509_privkey_deinit(key);
    return ok;
}

std::string TTlsIdentity::FingerprintOfCertificate(const gnutls_datum_t& der) {
    gnutls_x509_crt_t crt = nullptr;
    std::string out;
    if (gnutls_x509_crt_init(&crt) >= 0 &&
        gnutls_x509_crt_import(crt, &der, GNUTLS_X509_FMT_DER) >= 0)
        out = KeyIdOf(crt);
    if (crt)
        gnutls_x509_crt_deinit(crt);
    return out;
}
