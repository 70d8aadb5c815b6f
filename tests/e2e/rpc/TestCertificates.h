/*
 * Makes two P-256 keys, a CA certificate signed with its own key and a server certificate signed
 * with the CA's, then writes three PEM files. One helper builds both certificates, a null issuer
 * meaning self-signed. The public paths are empty until Make has run, and they are set even when
 * it fails.
 */
#pragma once
// A certificate authority and a server certificate for 127.0.0.1 made for one test, written
// as PEM files (OpenSSL), so TLS is tested without any file from outside the test.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <string>

namespace pellino::testing {

class TestCertificates {
public:
    // Writes ca.pem, server.pem and server.key under dir; false when OpenSSL refuses a step.
    bool Make(const std::string& dir) {
        caFile = dir + "/ca.pem";
        certFile = dir + "/server.pem";
        keyFile = dir + "/server.key";
        EVP_PKEY* caKey = EVP_EC_gen("P-256");
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* ca = Certificate(caKey, nullptr, caKey, "Pellino Test CA", true);
        X509* cert = ca ? Certificate(key, ca, caKey, "127.0.0.1", false) : nullptr;
        // Stops at the first failure; the frees below run either way and accept null.
        bool ok = ca && cert && WritePem(caFile, [&](FILE* f) { return PEM_write_X509(f, ca); }) &&
                  WritePem(certFile, [&](FILE* f) { return PEM_write_X509(f, cert); }) &&
                  WritePem(keyFile, [&](FILE* f) { return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr); });
        X509_free(cert);
        X509_free(ca);
        EVP_PKEY_free(key);
        EVP_PKEY_free(caKey);
        return ok;
    }
    std::string caFile, certFile, keyFile;

private:
    static X509* Certificate(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, const char* name, bool isCa) {
        X509* x = X509_new();
        // The field counts from zero, so 2 means X.509 v3, which extensions require.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), isCa ? 1 : 2);
        // Valid from one hour ago to one day ahead, so a slightly different clock does not matter.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 86400);
        X509_set_pubkey(x, key);
        X509_NAME* subject = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
        X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : subject);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
        // X509_add_ext stores a copy, so the extension is freed here.
        auto add = [&](int nid, const char* value) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            if (!ext) return false;
            X509_add_ext(x, ext, -1);
            X509_EXTENSION_free(ext);
            return true;
        };
        bool ok = isCa ? add(NID_basic_constraints, "critical,CA:TRUE") && add(NID_key_usage, "critical,keyCertSign,cRLSign")
                       : add(NID_basic_constraints, "CA:FALSE") && add(NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
                             add(NID_ext_key_usage, "serverAuth");
        if (!ok || X509_sign(x, issuerKey, EVP_sha256()) <= 0) {
            X509_free(x);
            return nullptr;
        }
        return x;
    }
    template <class F>
    static bool WritePem(const std::string& path, F write) {
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return false;
        bool ok = write(f) == 1;
        // fclose comes first so the file is closed even after a failed write; it also reports
        // errors from flushing.
        return std::fclose(f) == 0 && ok;
    }
};

}  // namespace pellino::testing
