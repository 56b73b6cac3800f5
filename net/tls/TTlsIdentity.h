// The user's own key for the transfer service: an Ed25519 key made at the
// first start and kept, readable by the user alone, in the config folder,
// with a self-signed certificate made from it at every start. Peers pin
// the key, not the certificate, so a new certificate of the same key is
// the same identity.
#pragma once

#include <gnutls/gnutls.h>

#include <memory>
#include <string>

class TTlsIdentity {
public:
    ~TTlsIdentity();
    TTlsIdentity(const TTlsIdentity&) = delete;
    TTlsIdentity& operator=(const TTlsIdentity&) = delete;

    // Reads the key at path, or makes one there (0600, the folder made
    // 0700 when missing). A key file that others may read is made private
    // first. None, with the reason in error, when neither works.
    static std::unique_ptr<TTlsIdentity> LoadOrCreate(const std::string& path, std::string& error);

    // The SHA-256 of the public key, 64 lowercase hexadecimal digits.
    const std::string& Fingerprint() const { return Digest; }
    gnutls_certificate_credentials_t Credentials() const { return Creds; }

    // The key fingerprint of a certificate in DER; empty when it is none.
    static std::string FingerprintOfCertificate(const gnutls_datum_t& der);

private:
    TTlsIdentity() = default;
    bool Build(const std::string& keyPem, std::string& error);

    gnutls_certificate_credentials_t Creds = nullptr;
    std::string Digest;
};
