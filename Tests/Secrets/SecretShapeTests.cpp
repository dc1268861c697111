#include "Secrets/Redactor.h"
#include "Support/JSONValue.h"
#include "Support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using Orvane::JSONValue;
namespace Redactor = Orvane::Redactor;

namespace {

// The samples the engine's set-up script is tried on too: both sides read one shape table.
JSONValue samples()
{
    QFile file(Orvane::Testing::sourceRoot()
               + QStringLiteral("/engine/test/fixtures/secret-samples.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return JSONValue::parse(file.readAll());
}

TEST(SecretShapes, HideWhatLooksLikeASecretAndKeepTheRest)
{
    const JSONValue table = samples();
    ASSERT_GT(table["redacted"].count(), 0u);
    ASSERT_GT(table["kept"].count(), 0u);
    for (const JSONValue &sample : table["redacted"].arrayValue()) {
        const QString text = sample["text"].stringOr(QString());
        const QString secret = sample["secret"].stringOr(QString());
        ASSERT_TRUE(text.contains(secret)) << text.toStdString();
        const QString shown = Redactor::redact(text);
        EXPECT_FALSE(shown.contains(secret)) << text.toStdString() << " -> " << shown.toStdString();
    }
    for (const JSONValue &sample : table["kept"].arrayValue()) {
        const QString text = sample.stringOr(QString());
        EXPECT_EQ(Redactor::redact(text), text);
        EXPECT_EQ(Redactor::redactCredentials(text), text);
    }
}

} // namespace
