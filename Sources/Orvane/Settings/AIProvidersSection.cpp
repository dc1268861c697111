/*
 * Builds the AI settings: one row per connection, a model control and an endpoint field. User
 * actions write to the ChatStore, its keys or its preferences, and the store's change signal leads
 * back to render(), which reads everything again. Each pass takes one AIConnectionSnapshot for all
 * rows, and the static functions content() and modelContent() turn plain inputs into what is
 * shown. AIModelList fetches the models on its own and starts again only when its key differs.
 * Preference writes are followed by announceChange() and key writes by refreshKeys(), an order
 * that new code here has to keep.
 */
#include "Settings/AIProvidersSection.h"

#include "AI/AISelection.h"
#include "Chat/ChatStore.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/HField.h"
#include "Kit/Icons.h"
#include "Kit/SettingDivider.h"
#include "Kit/SettingRow.h"
#include "Kit/SettingsSection.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Secrets/SecretStore.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>
#include <QUrl>

namespace Orvane {

namespace {

constexpr int controlWidth = 240;
const QString cliNote = QStringLiteral("Billed through your CLI subscription. No API key is used.");

// The chat stores' toasts, and failures of a key's save, reach the toast centre once the AI
// section has been made; a test that ends later still shows its outcome.
void forwardChatToasts()
{
    // Shared by all sections in the process. Without it, a second section would connect again and
    // each toast would appear twice.
    static bool forwarding = false;
    if (forwarding)
        return;
    forwarding = true;
    ErrorToastCenter &center = ErrorToastCenter::shared();
    // The centre is the context object, not a section, so the connection survives the section that
    // made it.
    QObject::connect(&ChatToasts::shared(), &ChatToasts::posted, &center, [&center](const ChatToast &toast) {
        center.show(toast.text, {}, toast.kind == ChatToast::Kind::Success ? ToastKind::Success : ToastKind::Error,
                    toast.presentation);
    });
    // A key saved with the sheet returns at once; the file may still refuse it.
    QObject::connect(&SecretSaveFailures::shared(), &SecretSaveFailures::failed, &center,
                     [&center](const QString &description) {
                         center.show(QStringLiteral("The key wasn't saved. ") + description);
                     });
}

QString choiceName(const AIChoice &choice)
{
    // There is no default case: a choice that isn't one of the two command-line tools ends at the
    // last line, which needs a provider to be set.
    switch (choice.kind()) {
    case AIChoice::Kind::Codex:
        return QStringLiteral("Codex");
    case AIChoice::Kind::ClaudeCode:
        return QStringLiteral("Claude Code");
    case AIChoice::Kind::API:
        break;
    }
    return choice.provider()->displayName();
}

// Strips spaces and tabs only, while QString::trimmed() would also take line breaks. Blanks inside
// stay: " ab c " becomes "ab c". For a text of blanks alone, start meets end in the first loop and
// the result is empty.
QString trimmedOfSpaces(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// The button is made without a parent; the layout it is added to gives it one.
HButton *smallButton(const QString &title, HButton::Kind kind = HButton::Kind::Secondary)
{
    auto *button = new HButton(title, kind);
    button->setControlSize(ControlSize::Small);
    return button;
}

// The radio button of a connection row: a filled ring in the accent colour when active.
class RadioMark final : public QAbstractButton {
public:
    explicit RadioMark(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        Theme::repaintOnChange(this);
    }
    // A click doesn't change the mark by itself. It sets the store's choice, and render() then
    // passes the result here, so the mark follows the store.
    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }
    QSize sizeHint() const override { return QSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = Theme::shared();
        Icons::paint(painter, m_selected ? Icon::LargecircleFillCircle : Icon::Circle, rect(), 16,
                     theme.color(m_selected ? Theme::accent : Theme::muted),
                     m_selected ? Icons::Weight::Semibold : Icons::Weight::Regular);
    }

private:
    bool m_selected = false;
};

// The 7-point status dot: the success colour when the connection can be used.
class StatusDot final : public QWidget {
public:
    explicit StatusDot(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(7, 7);
        Theme::repaintOnChange(this);
    }
    void setAvailable(bool available)
    {
        m_available = available;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = Theme::shared().color(m_available ? Theme::success : Theme::muted);
        // Half transparency sets an unusable connection further apart from one that works.
        if (!m_available)
            color.setAlphaF(0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool m_available = false;
};

// A fetch whose chat store has gone ends quietly, as a given-up load.
QCoro::Task<std::vector<AIModelCatalog::Model>> storeGone()
{
    // The co_return below is never reached, but it makes this function a coroutine. The exception
    // is therefore kept in the task and comes out when the task is awaited, not at the call.
    throw CancellationError();
    co_return {};
}

} // namespace

// MARK: Snapshot

AIConnectionSnapshot AIConnectionSnapshot::of(const ChatStore &chat)
{
    // The values are matched to the struct's fields by position. The last two are both booleans,
    // Claude Code's before Codex's, so swapping them would still compile and show the wrong tool
    // as installed.
    return AIConnectionSnapshot{chat.choice(), chat.keySources(), chat.testing(),
                                chat.cliBinary().has_value(), chat.codexBinary().has_value()};
}

// MARK: Model list

AIModelList::Key AIModelList::keyOf(const ChatStore &chat, int reload)
{
    // Everything that calls for a new fetch belongs in this key. The number of key sources changes
    // when a provider gains or loses its key, and the endpoint falls back to the placeholder so
    // that an unset one still compares equal to itself.
    return Key{chat.choice().rawValue(), chat.keySources().size(),
               chat.prefs().compatibleEndpoint().value_or(AIProvidersSection::endpointPlaceholder()), reload};
}

// The loader is given the notifier, so the notifier must be declared, and thereby constructed,
// before it.
AIModelList::AIModelList(ChatStore &chat, QObject *parent)
    : QObject(parent), m_chat(&chat), m_notifier(this, [this] { emit changed(); }), m_loader(this, m_notifier)
{
}

void AIModelList::follow()
{
    if (!m_chat)
        return;
    Key key = keyOf(*m_chat, m_reload);
    // Makes repeated calls cheap: with an equal key, a running or finished load is left alone.
    // m_started covers the first call, when the loader's key doesn't yet stand for a load.
    if (m_started && m_loader.key() == key)
        return;
    start(std::move(key));
}

void AIModelList::reload()
{
    // With nothing else changed, follow() would find an equal key and return. Raising the counter,
    // say from 0 to 1, makes the key differ and forces the fetch.
    ++m_reload;
    follow();
}

void AIModelList::start(Key key)
{
    m_started = true;
    // Cleared before the load, so the models of the previous connection are never offered under
    // the new one. Until the fetch ends, modelContent() uses the built-in list.
    m_fetched.clear();
    m_problem.reset();
    // Kept for the failure handler, which must judge the connection that was asked, even if the
    // user has picked another since.
    const AIChoice choice = m_chat->choice();
    // The fetch lambda isn't a coroutine itself. It passes on a task made elsewhere, so its
    // captures don't have to outlive the call. Adding co_await or co_return to it would change
    // that.
    m_loader.run(
        std::move(key),
        [chat = m_chat](Key, CancellationToken token) -> QCoro::Task<std::vector<AIModelCatalog::Model>> {
            if (!chat)
                return storeGone();
            // The store copies what the fetch needs before it returns the task.
            return chat->fetchModels(std::move(token));
        },
        [this](std::vector<AIModelCatalog::Model> models) {
            m_fetched = std::move(models);
            m_notifier.notify();
        },
        [this, choice](const QString &text) {
            const std::optional<AIProviderID> provider = choice.provider();
            // The order of the tests matters: the provider is dereferenced only once the choice is
            // known not to be a command-line tool and the store is known to exist. A missing key
            // gets its own advice in place of the raw error.
            if (!choice.isCommandLine() && m_chat && !m_chat->connected(*provider))
                m_problem = QStringLiteral("Add a key above to see your models.");
            else
                m_problem = QStringLiteral("Couldn't get the list. ") + text;
            m_notifier.notify();
        });
}

// MARK: Connection row

AIConnectionRow::Content AIConnectionRow::content(const AIChoice &choice, const AIConnectionSnapshot &connection)
{
    // Works from its arguments alone, so the same choice and snapshot give the same row.
    // Command-line tools return early and leave the fields about keys at their defaults.
    Content content;
    content.name = choiceName(choice);
    content.selected = connection.choice == choice;
    if (choice.isCommandLine()) {
        content.available = choice.kind() == AIChoice::Kind::ClaudeCode ? connection.claudeFound : connection.codexFound;
        content.status = content.available ? QStringLiteral("Connected · uses your signed-in CLI account")
                                           : QStringLiteral("Not installed · install the CLI and sign in in a terminal");
        content.note = cliNote;
        return content;
    }
    const AIProviderID provider = *choice.provider();
    // A provider that isn't in the map has no key, and the source then stays empty.
    const auto found = connection.keySources.find(provider);
    if (found != connection.keySources.end())
        content.source = found->second;
    content.available = content.source.has_value();
    if (!content.source)
        content.status = QStringLiteral("Not connected");
    else if (*content.source == AIKeySource::Environment)
        content.status = QStringLiteral("Connected · from ") + provider.environmentVariables().join(QStringLiteral(" / "));
    else
        content.status = QStringLiteral("Connected · key saved on this computer");
    content.note = provider.billingNote();
    content.showsTest = content.source.has_value();
    content.testing = connection.testing.count(provider) > 0;
    // An empty source equals no value, so without a key Remove is hidden and the key line is
    // shown. A key from the environment gives Test and the key line, to allow an override. A saved
    // key gives Test and Remove but no key line, so it has to be removed before another can be
    // typed.
    content.showsRemove = content.source == AIKeySource::Keychain;
    content.showsKeyLine = content.source != AIKeySource::Keychain;
    content.keyPlaceholder = content.source == AIKeySource::Environment
                               ? QStringLiteral("Paste a key to override the environment variable")
                               : provider.keyPlaceholder();
    // The constructor applies the same test when it decides whether to create the link, so the two
    // must agree.
    content.showsKeyLink = provider != AIProviderID::Compatible;
    return content;
}

// Creates the widgets once and leaves their changing state to render(). Rows for command-line
// tools get no test, remove or key widgets, so code that touches those must check for them first.
AIConnectionRow::AIConnectionRow(ChatStore &chat, AIChoice choice, QWidget *parent)
    : QWidget(parent), m_chat(&chat), m_choice(std::move(choice))
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, metrics.spacing.l, 0, metrics.spacing.l);
    column->setSpacing(metrics.spacing.m);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(metrics.spacing.m);
    auto *radio = new RadioMark;
    m_radio = radio;
    m_dot = new StatusDot;
    auto *name = new ThemedLabel(choiceName(m_choice), Fonts::system(metrics.font.body, QFont::Medium),
                                 Theme::foreground);
    m_active = new ThemedLabel(QStringLiteral("Active"), Fonts::system(metrics.font.caption, QFont::Medium),
                               Theme::accent);
    m_status = new ThemedLabel(QString(), Fonts::system(metrics.font.footnote), Theme::secondary);
    m_status->setMaximumLines(1);
    // With the width hint ignored, a long status can't widen the row. It takes the space left
    // over, and render() puts the full text in the tooltip.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_radio);
    header->addWidget(m_dot);
    header->addWidget(name);
    header->addWidget(m_active);
    header->addWidget(m_status, 1);
    header->addSpacing(metrics.spacing.l);
    connect(m_radio, &QAbstractButton::clicked, this, [this] {
        if (m_chat)
            m_chat->setChoice(m_choice);
    });

    const std::optional<AIProviderID> provider = m_choice.provider();
    if (!m_choice.isCommandLine()) {
        m_test = smallButton(QStringLiteral("Test"));
        m_remove = smallButton(QStringLiteral("Remove"));
        header->addWidget(m_test);
        header->addWidget(m_remove);
        // The id is copied into the handler because the local provider is gone by the time of a
        // click.
        connect(m_test, &QAbstractButton::clicked, this, [this, id = *provider] {
            if (m_chat)
                m_chat->test(id);
        });
        connect(m_remove, &QAbstractButton::clicked, this, [this, id = *provider] {
            if (!m_chat)
                return;
            // Passing no value in place of a key is how a key is removed. The keys are refreshed
            // afterwards so that the row's state matches.
            m_chat->keys().save(std::nullopt, id);
            m_chat->refreshKeys();
        });
    }
    column->addLayout(header);

    if (!m_choice.isCommandLine()) {
        m_keyLine = new QWidget;
        auto *line = new QHBoxLayout(m_keyLine);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(metrics.spacing.m);
        m_key = new HField;
        m_key->setControlSize(ControlSize::Small);
        m_key->lineEdit()->setEchoMode(QLineEdit::Password);
        m_key->lineEdit()->setFont(Fonts::monospace(metrics.font.footnote));
        m_save = smallButton(QStringLiteral("Save"), HButton::Kind::Primary);
        line->addWidget(m_key, 1);
        line->addWidget(m_save);
        if (*provider != AIProviderID::Compatible) {
            m_link = smallButton(QStringLiteral("Get a key"), HButton::Kind::Ghost);
            line->addWidget(m_link);
            connect(m_link, &QAbstractButton::clicked, this, [page = provider->keyPage()] {
                const QUrl url(page);
                // Only the providers' own https pages are opened.
                if (url.scheme() == QStringLiteral("https"))
                    QDesktopServices::openUrl(url);
            });
        }
        column->addWidget(m_keyLine);
        connect(m_key, &HField::textChanged, this, [this](const QString &text) {
            m_save->setEnabled(!trimmedOfSpaces(text).isEmpty());
        });
        // Return works even while the Save button is disabled, which is why save() checks for an
        // empty entry again.
        connect(m_key->lineEdit(), &QLineEdit::returnPressed, this, &AIConnectionRow::save);
        connect(m_save, &QAbstractButton::clicked, this, &AIConnectionRow::save);
        // A new field is empty and hasn't reported a change, so the button's first state is set by
        // hand.
        m_save->setEnabled(false);
    }

    auto *note = new ThemedLabel(QString(), Fonts::system(metrics.font.caption), Theme::muted);
    note->setWordWrap(true);
    note->setText(m_choice.isCommandLine() ? cliNote : provider->billingNote());
    column->addWidget(note);
}

QLabel *AIConnectionRow::statusLabel() const
{
    return m_status;
}

void AIConnectionRow::render(const AIConnectionSnapshot &connection)
{
    const Content shown = content(m_choice, connection);
    m_shown = shown;
    // RadioMark is local to this file, so the member has a base type. The cast holds because the
    // constructor stores nothing else there; the same goes for the status dot below.
    static_cast<RadioMark *>(m_radio)->setSelected(shown.selected);
    m_radio->setToolTip(shown.selected ? QStringLiteral("Active connection") : QStringLiteral("Use this connection"));
    // The filled ring says nothing to a screen reader, so the state is spelled out in the name.
    m_radio->setAccessibleName(shown.name + QStringLiteral(", ")
                               + (shown.selected ? QStringLiteral("active") : QStringLiteral("not active")));
    static_cast<StatusDot *>(m_dot)->setAvailable(shown.available);
    m_active->setVisible(shown.selected);
    m_status->setText(shown.status);
    m_status->setToolTip(shown.status);
    // Stands for the whole group: the test, remove and key widgets are created together or not at
    // all.
    if (m_test) {
        m_test->setVisible(shown.showsTest);
        m_test->setText(shown.testing ? QStringLiteral("Testing…") : QStringLiteral("Test"));
        // Keeps a second test from being started here while one is running.
        m_test->setEnabled(!shown.testing);
        m_remove->setVisible(shown.showsRemove);
        m_keyLine->setVisible(shown.showsKeyLine);
        m_key->setPlaceholderText(shown.keyPlaceholder);
    }
}

void AIConnectionRow::save()
{
    if (!m_chat || m_choice.isCommandLine() || !m_key)
        return;
    const QString typed = trimmedOfSpaces(m_key->text());
    if (typed.isEmpty())
        return;
    const AIProviderID provider = *m_choice.provider();
    // A write that fails later isn't reported here but through SecretSaveFailures, which
    // forwardChatToasts() connects to the toast centre.
    m_chat->keys().save(typed, provider);
    m_chat->refreshKeys();
    m_chat->clearError();
    m_key->setText(QString());
    // Comes last, once the new key has been handed over, the sources refreshed and the old error
    // cleared, so the test's outcome isn't wiped.
    m_chat->test(provider);
}

// MARK: Section

AIProvidersSection::ModelContent AIProvidersSection::modelContent(const ModelInputs &inputs)
{
    ModelContent content;
    // An empty fetch result, whether still loading, failed or truly empty, falls back to the
    // built-in models.
    std::vector<AIModelCatalog::Model> list =
        inputs.fetched.empty() ? AIModelCatalog::builtIn(inputs.choice) : inputs.fetched;
    const QString &current = inputs.storedModel;
    const bool known = std::any_of(list.begin(), list.end(),
                                   [&current](const AIModelCatalog::Model &model) { return model.id == current; });
    // Puts a stored model that the list lacks at the top, so the menu can still show it as
    // selected. With a and b listed and c stored, the menu holds c, a, b; with b stored, nothing
    // is added. The placeholder and an empty name aren't real choices and stay out.
    if (!known && current != compatiblePlaceholderModel() && !current.isEmpty())
        list.insert(list.begin(), AIModelCatalog::Model(current));
    content.models = std::move(list);

    const bool compatible = inputs.choice == AIChoice::api(AIProviderID::Compatible);
    // The typed field replaces the menu only after loading ends without models. A failed load
    // counts too, since start() empties the list first.
    content.needsTypedModel = compatible && inputs.fetched.empty() && !inputs.loading;
    content.showsEndpoint = compatible;
    // The first match wins: loading hides an earlier problem, and a problem hides the rest. The
    // final count covers fetched models only, so 12 fetched plus an unlisted stored one shows 13
    // entries and the number 12.
    if (inputs.loading)
        content.hint = QStringLiteral("Getting the latest models…");
    else if (inputs.problem)
        content.hint = *inputs.problem;
    else if (inputs.choice == AIChoice::claudeCode())
        content.hint = QStringLiteral("“Latest” always uses Claude Code's newest model.");
    else
        content.hint = QString::number(inputs.fetched.size()) + QStringLiteral(" models from this connection.");
    return content;
}

AIProvidersSection::AIProvidersSection(ChatStore &chat, QWidget *parent)
    : QWidget(parent), m_chat(&chat), m_models(new AIModelList(chat, this))
{
    forwardChatToasts();
    const ThemeMetrics &metrics = Theme::metrics();
    m_section = new SettingsSection(QStringLiteral("AI"));

    auto *intro = new ThemedLabel(QStringLiteral("One connection powers chat and every AI feature. Select it below."),
                                  Fonts::system(metrics.font.footnote), Theme::secondary);
    intro->setWordWrap(true);
    auto *introBox = new QWidget;
    auto *introLayout = new QVBoxLayout(introBox);
    introLayout->setContentsMargins(0, metrics.spacing.l, 0, metrics.spacing.l);
    introLayout->addWidget(intro);
    m_section->addRow(introBox);
    for (const AIChoice &choice : ChatStore::choices()) {
        auto *row = new AIConnectionRow(chat, choice);
        m_rows.append(row);
        m_section->addRowAfterDivider(row);
    }

    // The model control: a menu, or a typed field for an endpoint that lists nothing.
    auto *modelControl = new QWidget;
    auto *modelLayout = new QHBoxLayout(modelControl);
    modelLayout->setContentsMargins(0, 0, 0, 0);
    modelLayout->setSpacing(metrics.spacing.m);
    m_menu = new HDropdown(QString(), {}, QStringLiteral("Choose a model"), controlWidth);
    m_menu->setControlSize(ControlSize::Small);
    m_typedModel = new HField;
    m_typedModel->setControlSize(ControlSize::Small);
    m_typedModel->setFixedWidth(controlWidth);
    m_apply = smallButton(QStringLiteral("Apply"));
    m_refresh = new HButton(Icon::ArrowClockwise, HButton::Kind::Secondary);
    m_refresh->setControlSize(ControlSize::Small);
    m_refresh->setToolTip(QStringLiteral("Check for new models"));
    m_refresh->setAccessibleName(QStringLiteral("Check for new models"));
    modelLayout->addWidget(m_menu);
    modelLayout->addWidget(m_typedModel);
    modelLayout->addWidget(m_apply);
    modelLayout->addWidget(m_refresh);
    m_modelRow = new SettingRow(QStringLiteral("Model"), QString(), modelControl);
    m_section->addRowAfterDivider(m_modelRow);

    // The endpoint's hint says where prompts and the key go, so it gets the row's whole width
    // and the field sits on its own line under it.
    m_endpointBlock = new QWidget;
    auto *endpointColumn = new QVBoxLayout(m_endpointBlock);
    endpointColumn->setContentsMargins(0, 0, 0, metrics.spacing.l);
    endpointColumn->setSpacing(0);
    m_endpointRow = new SettingRow(
        QStringLiteral("API base URL"),
        QStringLiteral("OpenAI Chat Completions compatible endpoint; include /v1 if required. This endpoint "
                       "receives your prompts and API key."),
        new QWidget);
    auto *endpointControl = new QWidget;
    auto *endpointLayout = new QHBoxLayout(endpointControl);
    endpointLayout->setContentsMargins(0, 0, 0, 0);
    endpointLayout->setSpacing(metrics.spacing.m);
    m_endpoint = new HField;
    m_endpoint->setControlSize(ControlSize::Small);
    m_saveEndpoint = smallButton(QStringLiteral("Save URL"));
    endpointLayout->addWidget(m_endpoint, 1);
    endpointLayout->addWidget(m_saveEndpoint);
    endpointColumn->addWidget(m_endpointRow);
    endpointColumn->addWidget(endpointControl);
    m_endpointDivider = new SettingDivider;
    m_section->addRow(m_endpointDivider);
    m_section->addRow(m_endpointBlock);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_section);
    outer->addStretch();

    connect(m_menu, &HDropdown::activated, this, [this](const QVariant &value) { chooseModel(value.toString()); });
    // Rendering on each keystroke keeps the Apply button in step with the text. render() doesn't
    // write to this field, so it can't trigger itself.
    connect(m_typedModel, &HField::textChanged, this, [this] { render(); });
    connect(m_typedModel->lineEdit(), &QLineEdit::returnPressed, this, &AIProvidersSection::applyTypedModel);
    connect(m_apply, &QAbstractButton::clicked, this, &AIProvidersSection::applyTypedModel);
    connect(m_refresh, &QAbstractButton::clicked, m_models, &AIModelList::reload);
    connect(m_saveEndpoint, &QAbstractButton::clicked, this, &AIProvidersSection::saveEndpoint);
    connect(m_endpoint->lineEdit(), &QLineEdit::returnPressed, this, &AIProvidersSection::saveEndpoint);
    connect(m_models, &AIModelList::changed, this, &AIProvidersSection::render);
    // Compares with Draft alone: a set of changes that holds Draft and something else still
    // renders.
    connect(&chat, &ChatStore::changed, this, [this](ChatStore::Changes what) {
        // The draft shows nowhere here.
        if (what == ChatStore::Change::Draft)
            return;
        render();
        // A new connection, key count or endpoint fetches the list again.
        if (m_shown)
            m_models->follow();
    });
    // Fills the widgets before the first show, without starting a fetch.
    render();
}

// Returns null when no row has this choice.
AIConnectionRow *AIProvidersSection::row(const AIChoice &choice) const
{
    for (AIConnectionRow *row : m_rows) {
        if (row->choice() == choice)
            return row;
    }
    return nullptr;
}

void AIProvidersSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and need no refresh.
    if (event->spontaneous() || !m_chat)
        return;
    // Stays set when the section is hidden again, so later store changes still reach follow().
    m_shown = true;
    // Refreshed before follow(), because the number of key sources is part of the key it compares.
    m_chat->refreshKeys();
    m_models->follow();
}

// Return leads here even while Apply is disabled for a blank field, which is how an empty entry
// can arrive.
void AIProvidersSection::applyTypedModel()
{
    if (!m_chat)
        return;
    // An empty entry removes the stored model, so the placeholder default applies again.
    m_chat->prefs().setModel(m_typedModel->text(), m_chat->choice());
    // Follows the write, so that listeners read the new model and not the old one.
    m_chat->announceChange();
    m_typedModel->setText(QString());
}

void AIProvidersSection::chooseModel(const QString &model)
{
    if (!m_chat)
        return;
    m_chat->prefs().setModel(model, m_chat->choice());
    m_chat->announceChange();
}

void AIProvidersSection::saveEndpoint()
{
    if (!m_chat)
        return;
    const QString typed = m_endpoint->text();
    // Checked before anything is written. A rejected URL stays in the field, where it can be
    // corrected.
    if (!AISelection::validEndpoint(typed)) {
        ErrorToastCenter::shared().show(endpointRejected(), {}, ToastKind::Error,
                                        UserFacingError{QStringLiteral("This URL can't be used"), endpointRejected(),
                                                        QString(), std::nullopt});
        return;
    }
    m_chat->prefs().setCompatibleEndpoint(typed);
    m_chat->announceChange();
    // The field holds only new input; render() shows the address in use as its placeholder.
    m_endpoint->setText(QString());
    ErrorToastCenter::shared().show(QStringLiteral("API base URL saved."), {}, ToastKind::Success);
}

void AIProvidersSection::render()
{
    if (!m_chat)
        return;
    // One snapshot serves all rows and the model lookup below, so they agree on which connection
    // is active.
    const AIConnectionSnapshot connection = AIConnectionSnapshot::of(*m_chat);
    for (AIConnectionRow *row : m_rows)
        row->render(connection);

    const QString stored = m_chat->prefs().model(connection.choice);
    const ModelContent shown = modelContent(
        {connection.choice, stored, m_models->fetched(), m_models->loading(), m_models->problem()});
    m_modelRow->setHint(shown.hint);
    QList<HOption> options;
    for (const AIModelCatalog::Model &model : shown.models)
        options.append(HOption{QVariant(model.id), model.name, std::nullopt});
    // This runs on every keystroke in the typed field and on most store changes, so equal options
    // aren't set again.
    if (options != m_menu->options())
        m_menu->setOptions(options);
    // Set after the options, since modelContent() may just have added the stored model to them.
    m_menu->setSelection(QVariant(stored));
    m_menu->setVisible(!shown.needsTypedModel);
    m_typedModel->setVisible(shown.needsTypedModel);
    m_apply->setVisible(shown.needsTypedModel);
    m_typedModel->setPlaceholderText(stored);
    // Blanks alone don't enable the button.
    m_apply->setEnabled(!m_typedModel->text().trimmed().isEmpty());
    m_refresh->setEnabled(!m_models->loading());

    m_endpointDivider->setVisible(shown.showsEndpoint);
    m_endpointBlock->setVisible(shown.showsEndpoint);
    m_endpoint->setPlaceholderText(m_chat->prefs().compatibleEndpoint().value_or(endpointPlaceholder()));
}

} // namespace Orvane
