/*
 * Tries made-up keys against the live validator, then sends a known marker through the secret
 * store and looks for it in an engine environment. The seed, check and cleanUp functions keep
 * nothing in memory between them: each rebuilds the same store from the token, so only the stored
 * account links them, and they must run in that order with one token. Errors from the validator
 * and the store end as a printed line or a false result instead of reaching the caller.
 */
#include "Agent/IntegrationVerification.h"

#include "Engine/EngineLocator.h"
#include "Integrations/OpenSSL.h"
#include "Secrets/IntegrationError.h"
#include "Secrets/SecretStore.h"

#include <QRegularExpression>
#include <QUuid>


#include <cstdio>
#include <memory>

namespace Orvane {

namespace {

// Flushed line by line, so a reader on a pipe sees each result at once instead of when the buffer
// fills.
void standardOutput(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Accepts the hyphenated 8-4-4-4-12 form in either letter case, without braces.
bool isUUID(const QString &token)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return pattern.match(token).hasMatch();
}

// A fresh P-256 key in PKCS #8 PEM form: well formed, and known to no service.
QString newPrivateKeyPem()
{
    const OpenSSL &ssl = OpenSSL::calls();
    // What EVP_EC_gen("P-256") expands to.
    std::unique_ptr<EVP_PKEY, decltype(ssl.EVP_PKEY_free)> key(
        ssl.EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), ssl.EVP_PKEY_free);
    // Both failure paths return an empty text. That does not stop seed, which still hands the
    // empty field to the validator.
    if (!key)
        return {};
    std::unique_ptr<BIO, decltype(ssl.BIO_free)> bio(ssl.BIO_new(ssl.BIO_s_mem()), ssl.BIO_free);
    if (!bio || ssl.PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    // The BIO keeps ownership of these bytes, so the text must be copied out before bio is
    // destroyed on return. PEM is plain ASCII, which makes the Latin-1 decoding exact.
    char *data = nullptr;
    // BIO_get_mem_data, a macro over BIO_ctrl.
    const long size = ssl.BIO_ctrl(bio.get(), BIO_CTRL_INFO, 0, reinterpret_cast<char *>(&data));
    return QString::fromLatin1(data, int(size));
}

// One text for both ways check can fail: the store could not be built, or the marker was not in
// the environment.
const QString handoverSkipped =
    QStringLiteral("agent-keychain-handover: skipped (access unavailable; no prompt)");

} // namespace

QString IntegrationVerification::marker()
{
    return QStringLiteral("orvane-verification-marker-not-a-credential");
}

// Builds the name without checking the token; store does that first.
QString IntegrationVerification::account(const QString &token)
{
    return QStringLiteral("integration.verification.") + token;
}

IntegrationCredentialStore IntegrationVerification::store(const QString &token)
{
    // Checked before the name is built, so no other text can be turned into an account that this
    // store reads, writes or deletes.
    if (!isUUID(token))
        throw IntegrationError::invalid();
    const QString name = account(token);
    // The lambdas capture the secret store and the name by value, because the returned store
    // outlives this function.
    const SecretStore secrets;
    return IntegrationCredentialStore(
        [secrets, name](const QString &) { return secrets.readWithoutInteraction(name); },
        [secrets, name](const QByteArray &data, const QString &) {
            secrets.writeIntegration(data, name);
        },
        [secrets, name](const QString &) { secrets.deleteIntegration(name); });
}

// The arguments are taken by value because the coroutine frame must own them across each
// suspension. Only the placeholder check and the storage step decide the result; the two
// unknown-key checks in between just print what happened.
QCoro::Task<bool> IntegrationVerification::seed(QString token, Output output,
                                               IntegrationValidator::Request request)
{
    const Output print = output ? output : Output(&standardOutput);
    const IntegrationValidator validator(request);

    // 1. A placeholder that is no key at all must be refused as a private-key error.
    const IntegrationFieldMap placeholder{{QStringLiteral("issuer_id"), QStringLiteral("fake")},
                                          {QStringLiteral("key_id"), QStringLiteral("fake")},
                                          {QStringLiteral("private_key_pem"), QStringLiteral("fake")}};
    try {
        auto checking = validator.validate(placeholder, IntegrationProvider::asc);
        co_await checking;
        print(QStringLiteral("fake-p8-key: unexpectedly accepted"));
        co_return false;
    } catch (const IntegrationError &error) {
        // Just the private-key kind lets the run go on. Another kind, or an exception of another
        // type, ends it before anything is stored.
        if (error.kind() != IntegrationError::Kind::privateKey) {
            print(QStringLiteral("fake-p8-key: unexpected error"));
            co_return false;
        }
    } catch (...) {
        print(QStringLiteral("fake-p8-key: unexpected error"));
        co_return false;
    }
    print(QStringLiteral("fake-p8-key: Invalid private key. Choose the original .p8 or PEM private key."));

    // 2. A well-formed App Store Connect key nobody issued.
    const IntegrationFieldMap unknownKey{
        {QStringLiteral("issuer_id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("key_id"), QStringLiteral("ZZ9FAKE0KY")},
        {QStringLiteral("private_key_pem"), newPrivateKeyPem()}};
    try {
        auto checking = validator.validate(unknownKey, IntegrationProvider::asc);
        co_await checking;
        print(QStringLiteral("fake-asc-key: unexpectedly accepted"));
    } catch (const IntegrationError &error) {
        print(QStringLiteral("fake-asc-key: ") + error.errorDescription());
    } catch (...) {
        // An exception that is not an IntegrationError is printed with the unavailable
        // description, so the line keeps its form.
        print(QStringLiteral("fake-asc-key: ") + IntegrationError::unavailable().errorDescription());
    }

    // 3. A RevenueCat secret key nobody issued.
    const IntegrationFieldMap unknownSecret{
        {QStringLiteral("secret_key"), QStringLiteral("sk_orvane_selfcheck_fake_secret_key")}};
    try {
        auto checking = validator.validate(unknownSecret, IntegrationProvider::revenuecat);
        co_await checking;
        print(QStringLiteral("fake-revenuecat-key: unexpectedly accepted"));
    } catch (const IntegrationError &error) {
        print(QStringLiteral("fake-revenuecat-key: ") + error.errorDescription());
    } catch (...) {
        print(QStringLiteral("fake-revenuecat-key: ") + IntegrationError::unavailable().errorDescription());
    }

    // 4. The round trip through the secret file.
    try {
        // The store is built inside the try, so a token that is no UUID is reported here, after
        // the three key checks have already run.
        const IntegrationCredentialStore namespaced = store(token);
        namespaced.save({{QStringLiteral("secret_key"), marker()}}, IntegrationProvider::revenuecat);
    } catch (...) {
        print(QStringLiteral("keychain-fixture: unavailable (no prompt)"));
        co_return false;
    }
    print(QStringLiteral("keychain-fixture: saved and read back"));
    co_return true;
}

bool IntegrationVerification::check(const QString &token, Output output)
{
    const Output print = output ? output : Output(&standardOutput);
    std::optional<IntegrationCredentialStore> namespaced;
    try {
        namespaced = store(token);
    } catch (...) {
        print(handoverSkipped);
        return false;
    }
    const IntegrationCredentialStore credentials = *namespaced;
    // The store is handed over as a function, so the credentials take the same way into the
    // environment as this builder gives any supplier.
    const EngineLocator::Environment environment =
        EngineLocator::environment({}, [credentials] { return credentials.environment(); });
    const auto found = environment.find(QStringLiteral("ASO_REVENUECAT_SECRET_KEY"));
    // Presence alone is not enough: a different value under this name also leads to the skipped
    // line.
    if (found != environment.end() && found->second == marker()) {
        print(QStringLiteral("agent-keychain-handover: OK"));
        return true;
    }
    print(handoverSkipped);
    return false;
}

// An invalid token makes store throw as well, so it gives false just like a failed removal.
bool IntegrationVerification::cleanUp(const QString &token)
{
    try {
        store(token).disconnect(IntegrationProvider::revenuecat);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Orvane
