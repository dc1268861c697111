/*
 * Gives the integration tests a fake service, a way to run one check and a way to judge its
 * failure. ValidatorTest points the listed services at its own local server, and check() turns the
 * validator's result or exception into an Outcome for expectFailure(). TestKey and ReadToken cover
 * signed tokens: one makes the key pair, the other decodes a received token and verifies it with
 * the public half.
 */
#pragma once

#include "Integrations/IntegrationEndpoints.h"
#include "Integrations/IntegrationValidator.h"
#include "Secrets/IntegrationError.h"
#include "Support/LocalHttpServer.h"
#include "Support/TestSupport.h"

#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace Orvane::Testing {

// A key pair made by OpenSSL: the private half as PKCS#8 PEM for the field map, the public
// half for the fake service to verify with.
struct TestKey {
    QString pem;
    std::shared_ptr<EVP_PKEY> key;

    // Made on first use and then shared for the whole run; make() gives a fresh pair.
    static const TestKey &p256()
    {
        static const TestKey key = make("P-256");
        return key;
    }
    static TestKey make(const char *curve)
    {
        std::shared_ptr<EVP_PKEY> key(EVP_EC_gen(curve), &EVP_PKEY_free);
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        char *data = nullptr;
        // `data` points into the BIO's own memory, so the text is copied into the QString before
        // the BIO is freed.
        const long length = BIO_get_mem_data(bio.get(), &data);
        return {QString::fromLatin1(data, length), key};
    }
};

// A JSON Web Token as the fake service reads it.
struct ReadToken {
    JSONValue header;
    JSONValue claims;
    // Stays false for a signature of the wrong length, while header and claims are still filled
    // in.
    bool signatureValid = false;

    // Reads the URL-safe alphabet without padding: "e30" gives "{}".
    static QByteArray decode(const QByteArray &part)
    {
        return QByteArray::fromBase64(part, QByteArray::Base64UrlEncoding |
                                                QByteArray::OmitTrailingEquals);
    }

    // Verifies the raw r‖s signature against `key`, as the service would.
    static std::optional<ReadToken> read(const QByteArray &token, EVP_PKEY *key)
    {
        const QList<QByteArray> parts = token.split('.');
        if (parts.size() != 3)
            return std::nullopt;
        ReadToken read;
        // A part that is not JSON makes parse() throw; only a wrong number of parts gives nullopt.
        read.header = JSONValue::parse(decode(parts[0]));
        read.claims = JSONValue::parse(decode(parts[1]));
        const QByteArray raw = decode(parts[2]);
        // Two 32-byte halves, r and then s, as P-256 produces them.
        if (raw.size() != 64)
            return read;
        ECDSA_SIG *signature = ECDSA_SIG_new();
        const auto *bytes = reinterpret_cast<const unsigned char *>(raw.constData());
        // The signature takes over both numbers, so ECDSA_SIG_free() releases them too. OpenSSL
        // verifies the DER form, hence the conversion.
        ECDSA_SIG_set0(signature, BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
        unsigned char *der = nullptr;
        const int derLength = i2d_ECDSA_SIG(signature, &der);
        ECDSA_SIG_free(signature);
        // The signature covers the encoded parts with their dot, not the decoded JSON.
        const QByteArray input = parts[0] + '.' + parts[1];
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        read.signatureValid =
            EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestVerify(context, der, size_t(derLength),
                             reinterpret_cast<const unsigned char *>(input.constData()),
                             size_t(input.size())) == 1;
        EVP_MD_CTX_free(context);
        OPENSSL_free(der);
        return read;
    }

    static QByteArray bearer(const LocalHttpServer::Request &request)
    {
        const QByteArray value = request.header("authorization");
        return value.startsWith("Bearer ") ? value.mid(7) : QByteArray();
    }
};

// The outcome of one live check: a result or the IntegrationError's kind and text.
struct Outcome {
    std::optional<IntegrationCheckResult> result;
    std::optional<IntegrationError::Kind> kind;
    QString text;
};

// Every service pointed at one local fake; the real Qt request function in between.
class ValidatorTest : public ::testing::Test {
protected:
    // A service missing from this list would be neither redirected nor reset.
    static constexpr IntegrationService services[] = {
        IntegrationService::appStoreConnect, IntegrationService::appleIDAuth,
        IntegrationService::appleAds, IntegrationService::revenueCat, IntegrationService::superwall};

    void SetUp() override { pointAt(server.url()); }
    // Overrides are not tied to the fixture, so without this they would outlast the server they
    // point at.
    void TearDown() override
    {
        for (IntegrationService service : services)
            IntegrationEndpoints::setOverride(service, std::nullopt);
    }

    static void pointAt(const QUrl &base)
    {
        for (IntegrationService service : services)
            IntegrationEndpoints::setOverride(service, base);
    }

    // The qualifier matters: a bare refusedBase() would call this method again without end.
    static QUrl refusedBase() { return Testing::refusedBase(); }

    // Runs the check; asserts that no secret of the map shows in a failure's text.
    Outcome check(const IntegrationFieldMap &values, IntegrationProvider provider,
                  std::optional<qint64> expectedAppID = std::nullopt,
                  CancellationToken cancel = {})
    {
        IntegrationValidator validator;
        Outcome outcome;
        try {
            outcome.result = await(validator.validate(values, provider, expectedAppID, cancel));
        } catch (const IntegrationError &error) {
            outcome.kind = error.kind();
            outcome.text = error.errorDescription();
            for (const char *secret : {"private_key_pem", "secret_key", "api_key"}) {
                const auto found = values.find(QString::fromLatin1(secret));
                // Very short values could turn up in ordinary text by chance.
                if (found == values.end() || found->second.size() < 4)
                    continue;
                // A PEM key is searched line by line, so that a single leaked line is found. Its
                // "-----" lines are not secret.
                for (const QString &line : found->second.split(QLatin1Char('\n'))) {
                    if (!line.startsWith(QLatin1String("-----")) && line.size() > 3) {
                        EXPECT_FALSE(outcome.text.contains(line)) << secret;
                    }
                }
            }
            // Base64 of a JSON object that opens with a quoted, lettered key starts this way, so a
            // token in the text would show.
            EXPECT_FALSE(outcome.text.contains(QLatin1String("eyJ")));
        }
        return outcome;
    }

    // Without `text`, the standard text of the kind is expected.
    static void expectFailure(const Outcome &outcome, IntegrationError::Kind kind,
                              const QString &text = {})
    {
        ASSERT_FALSE(outcome.result) << outcome.result->identity.toStdString();
        EXPECT_EQ(outcome.kind, kind) << outcome.text.toStdString();
        const QString expected = text.isEmpty() ? IntegrationError::text(kind) : text;
        EXPECT_EQ(outcome.text, expected);
    }

    LocalHttpServer server;
};

} // namespace Orvane::Testing
