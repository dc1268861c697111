/*
 * Builds ES256 JSON Web Tokens from the entered credential fields. jwt() joins the encoded header
 * and claims with a dot, signES256() signs exactly those bytes, and the encoded signature becomes
 * the third part. Every OpenSSL call goes through the table from OpenSSL::calls(), and objects
 * made there are released through it too.
 */
#include "Integrations/IntegrationToken.h"

#include "Integrations/IntegrationEndpoints.h"
#include "Secrets/IntegrationError.h"
#include "Support/JSONValue.h"

#include "Integrations/OpenSSL.h"

#include <openssl/core_names.h>

#include <memory>
#include <stdexcept>

namespace Orvane::IntegrationToken {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY *key) const { OpenSSL::calls().EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// Never asks for a pass phrase: an encrypted key is simply not usable here.
int noPassword(char *, int, int, void *) { return -1; }

// Accepts only an EC key on P-256, which OpenSSL names "prime256v1"; a P-384 key loads but is
// refused by its group name. The 32-byte halves in signES256() depend on this.
Key readP256(const QString &pem)
{
    const OpenSSL &ssl = OpenSSL::calls();
    // A memory BIO reads this buffer in place, so the bytes must outlive it.
    const QByteArray bytes = pem.trimmed().toUtf8();
    std::unique_ptr<BIO, decltype(ssl.BIO_free)> bio(ssl.BIO_new_mem_buf(bytes.constData(), int(bytes.size())),
                                                      ssl.BIO_free);
    Key key(bio ? ssl.PEM_read_bio_PrivateKey(bio.get(), nullptr, &noPassword, nullptr) : nullptr);
    char group[64] = {};
    size_t length = 0;
    const bool p256 = key && ssl.EVP_PKEY_is_a(key.get(), "EC") &&
                      ssl.EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group,
                                                     sizeof group, &length) == 1 &&
                      QByteArray(group, qsizetype(length)) == "prime256v1";
    // A failed parse leaves entries in the thread's OpenSSL error queue; they are cleared before
    // the throw so a later call does not see them.
    ssl.ERR_clear_error();
    if (!p256)
        throw IntegrationError::privateKey();
    return key;
}

QByteArray encodedJSON(const JSONValue &value) { return base64url(value.serialize()); }

} // namespace

// The URL alphabet without padding: bytes FB FF give "-_8" rather than "+/8=", and a 64-byte
// signature gives 86 characters.
QByteArray base64url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray signES256(const QString &privateKeyPem, const QByteArray &input)
{
    const Key key = readP256(privateKeyPem);
    const OpenSSL &ssl = OpenSSL::calls();
    std::unique_ptr<EVP_MD_CTX, decltype(ssl.EVP_MD_CTX_free)> context(ssl.EVP_MD_CTX_new(),
                                                                       ssl.EVP_MD_CTX_free);
    size_t derLength = 0;
    const auto *data = reinterpret_cast<const unsigned char *>(input.constData());
    // With no output buffer, EVP_DigestSign only reports the largest size the DER signature can
    // have.
    if (!context || ssl.EVP_DigestSignInit(context.get(), nullptr, ssl.EVP_sha256(), nullptr, key.get()) != 1 ||
        ssl.EVP_DigestSign(context.get(), nullptr, &derLength, data, size_t(input.size())) != 1) {
        ssl.ERR_clear_error();
        throw std::runtime_error("ES256 signing failed");
    }
    QByteArray der(qsizetype(derLength), '\0');
    auto *derData = reinterpret_cast<unsigned char *>(der.data());
    // The second call signs and lowers derLength to the bytes really written, which is the length
    // the DER parser needs below.
    if (ssl.EVP_DigestSign(context.get(), derData, &derLength, data, size_t(input.size())) != 1) {
        ssl.ERR_clear_error();
        throw std::runtime_error("ES256 signing failed");
    }
    // The signer writes DER; a JSON Web Token carries the two 32-byte integers side by side.
    const unsigned char *cursor = derData;
    std::unique_ptr<ECDSA_SIG, decltype(ssl.ECDSA_SIG_free)> signature(
        ssl.d2i_ECDSA_SIG(nullptr, &cursor, long(derLength)), ssl.ECDSA_SIG_free);
    QByteArray raw(64, '\0');
    auto *rawData = reinterpret_cast<unsigned char *>(raw.data());
    // Each integer is padded on the left to 32 bytes: a 31-byte r gets one leading zero, so s
    // still starts at byte 32.
    if (!signature || ssl.BN_bn2binpad(ssl.ECDSA_SIG_get0_r(signature.get()), rawData, 32) != 32 ||
        ssl.BN_bn2binpad(ssl.ECDSA_SIG_get0_s(signature.get()), rawData + 32, 32) != 32) {
        ssl.ERR_clear_error();
        throw std::runtime_error("ES256 signing failed");
    }
    return raw;
}

QString jwt(const IntegrationFieldMap &values, IntegrationProvider provider, qint64 issuedAt)
{
    // A missing field reads as empty, so an absent private_key_pem fails as a bad key.
    const auto field = [&values](const char *key) {
        const auto found = values.find(QString::fromLatin1(key));
        return found == values.end() ? QString() : found->second;
    };
    // Read first: a bad key fails as such before anything else is built.
    readP256(field("private_key_pem"));
    const JSONValue header = JSONValue::object(
        {{"alg", "ES256"}, {"kid", field("key_id")}, {"typ", "JWT"}});
    const qint64 expires = issuedAt + lifetimeSeconds;
    // The two providers differ in their claims: asc names the issuer and a fixed audience, the
    // other branch adds the client as subject and takes its audience from the sign-in endpoint's
    // origin, overrides included. Issued at 1000, either token expires at 1900.
    const JSONValue claims =
        provider == IntegrationProvider::asc
            ? JSONValue::object({{"iat", issuedAt},
                                 {"exp", expires},
                                 {"iss", field("issuer_id")},
                                 {"aud", "appstoreconnect-v1"}})
            : JSONValue::object({{"iat", issuedAt},
                                 {"exp", expires},
                                 {"iss", field("team_id")},
                                 {"sub", field("client_id")},
                                 {"aud", IntegrationEndpoints::origin(IntegrationService::appleIDAuth)}});
    const QByteArray input = encodedJSON(header) + '.' + encodedJSON(claims);
    return QString::fromLatin1(input + '.' + base64url(signES256(field("private_key_pem"), input)));
}

} // namespace Orvane::IntegrationToken
