// One keystroke in the chat composer with 100 conversations kept for the app (about 1.7 MB of
// chats.json): the time the GUI thread spends in the store's draft change, which must stay far
// below a frame. The workspace lives on /dev/shm when there is one, so the figure is the
// program's own work and not the disk's.
#include "Chat/ChatStore.h"
#include "Storage/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace Orvane;

JSONValue text(const char *role, const QString &words)
{
    return JSONValue::object(
        {{"role", role},
         {"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", words}})})}});
}

// 20 messages of about 850 bytes each.
Conversation conversation(int number)
{
    Conversation made;
    made.title = QStringLiteral("Conversation %1").arg(number);
    made.updated = QDateTime::fromSecsSinceEpoch(1'700'000'000 + number, Qt::UTC);
    const QString filler = QStringLiteral(
        "The keyword ranks fourth in the United States with medium popularity and about a dozen "
        "competitors ahead of it; the subtitle could carry it without losing the brand name. ");
    for (int turn = 0; turn < 10; ++turn) {
        made.messages.push_back(text("user", QStringLiteral("Question %1 of %2: ").arg(turn).arg(number)
                                                 + filler.repeated(4)));
        made.messages.push_back(text("assistant", QStringLiteral("Answer %1: ").arg(turn)
                                                      + filler.repeated(5)));
    }
    return made;
}

AIKeyStore noKeys()
{
    AIKeyStore none;
    none.read = [](const QString &) -> std::optional<QByteArray> { return std::nullopt; };
    none.write = [](const QByteArray &, const QString &) {};
    none.remove = [](const QString &) {};
    none.environment = [] { return std::map<QString, QString>(); };
    return none;
}

struct Chat {
    QTemporaryDir folder{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm/orvane-bench-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/orvane-bench-XXXXXX")};
    std::unique_ptr<ChatStore> store;

    Chat()
    {
        auto defaults = UserDefaults::atPath(folder.filePath(QStringLiteral("defaults.json")));
        store = std::make_unique<ChatStore>(AppWorkspace(7, folder.path(), QStringLiteral("bench")),
                                            AIPreferences(defaults), noKeys());
        QList<Conversation> conversations;
        for (int number = 0; number < 100; ++number)
            conversations.append(conversation(number));
        store->setConversations(std::move(conversations));
        QCoreApplication::processEvents();
    }
};

void BM_ChatKeystroke(benchmark::State &state)
{
    Chat chat;
    QString draft = QStringLiteral("Which of these keywords should go into the subtitle");
    for (auto _ : state) {
        draft.append(QLatin1Char(draft.size() % 7 ? 'a' : ' '));
        if (draft.size() > 400)
            draft.truncate(50);
        chat.store->setDraft(draft);
    }
    chat.store->flush();
    state.SetLabel(QStringLiteral("chats.json %1 KB")
                       .arg(QFileInfo(*chat.store->file()).size() / 1024)
                       .toStdString());
}
BENCHMARK(BM_ChatKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace
