// Reading JSON text into values: simdjson's documents, read in place, or built values where it
// can't (integers beyond 64 bits, and parses at exit).
#include "Support/JSONValue.h"

#include "Support/JSONDocumentAccess.h"
#include "Support/MemoryTrim.h"
#include "Support/UnicodeText.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Orvane {

namespace {

// Documents are recycled: a new answer reuses the tape and string buffers of one no longer
// referenced, so a parse does not allocate and fault in fresh pages for them. A few are kept,
// none for answers so large that keeping their buffers would cost more than it saves.
class DocumentPool final {
public:
    static DocumentPool &shared()
    {
        static auto *pool = new DocumentPool; // outlives values destroyed at exit
        return *pool;
    }

    std::shared_ptr<simdjson::dom::document> take()
    {
        std::unique_ptr<simdjson::dom::document> document;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                document = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!document)
            document = std::make_unique<simdjson::dom::document>();
        return {document.release(), [](simdjson::dom::document *done) { shared().give(done); }};
    }

private:
    static constexpr size_t mostKept = 2;
    // A document holds about twelve bytes per byte of JSON (its tape and strings).
    static constexpr size_t largestKept = size_t(4) << 20;

    void give(simdjson::dom::document *done)
    {
        std::unique_ptr<simdjson::dom::document> document(done);
        if (document->capacity() > largestKept) {
            // A big answer's buffers go back to the system, not to the allocator's free lists.
            const size_t capacity = document->capacity();
            document.reset();
            MemoryTrim::released(capacity);
            return;
        }
        const std::lock_guard lock(m_mutex);
        if (m_free.size() < mostKept)
            m_free.push_back(std::move(document));
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<simdjson::dom::document>> m_free;
};

// Builds a tree from the slower parser's events, for the documents simdjson refuses because
// of an integer wider than 64 bits (still JSON, read as a double here). Members are kept by
// their NFC key in document order, so a repeated key keeps its last value as on the fast path.
class TreeBuilder final {
public:
    using json = nlohmann::json;

    bool null() { return add(JSONValue()); }
    bool boolean(bool value) { return add(JSONValue(value)); }
    bool number_integer(json::number_integer_t value) { return add(JSONValue(double(value))); }
    bool number_unsigned(json::number_unsigned_t value) { return add(JSONValue(double(value))); }
    bool number_float(json::number_float_t value, const json::string_t &)
    {
        return add(JSONValue(double(value)));
    }
    bool string(json::string_t &text) { return add(JSONValue(fromUtf8(text))); }
    bool binary(json::binary_t &) { return add(JSONValue()); }
    bool start_object(std::size_t) { return open(true); }
    bool key(json::string_t &text)
    {
        m_stack.back().key = UnicodeText::canonical(fromUtf8(text));
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const json::exception &error)
    {
        m_error = QString::fromUtf8(error.what());
        return false;
    }

    JSONValue take() { return std::move(m_result); }
    const QString &error() const { return m_error; }

private:
    struct Frame {
        bool object = false;
        JSONValue::Array elements;
        JSONValue::Object members;
        QString key;
    };

    static QString fromUtf8(const std::string &text)
    {
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }

    // The fast parser's depth limit; deeper trees would overflow the stack when destroyed.
    bool open(bool object)
    {
        if (m_stack.size() >= simdjson::DEFAULT_MAX_DEPTH) {
            m_error = QString::fromUtf8(simdjson::error_message(simdjson::DEPTH_ERROR));
            return false;
        }
        m_stack.push_back(Frame{object, {}, {}, {}});
        return true;
    }

    bool close()
    {
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        return add(frame.object ? JSONValue(std::move(frame.members))
                                : JSONValue(std::move(frame.elements)));
    }

    bool add(JSONValue value)
    {
        if (m_stack.empty()) {
            m_result = std::move(value);
            return true;
        }
        Frame &top = m_stack.back();
        if (top.object)
            top.members.insert_or_assign(top.key, std::move(value));
        else
            top.elements.push_back(std::move(value));
        return true;
    }

    std::vector<Frame> m_stack;
    JSONValue m_result;
    QString m_error;
};

// The calling thread's parser, or none once the thread's objects are being destroyed. The flag
// has no destructor, so it can still be read then.
class ThreadParser {
public:
    static simdjson::dom::parser *get()
    {
        if (s_gone)
            return nullptr;
        thread_local ThreadParser slot;
        return &slot.m_parser;
    }

private:
    ~ThreadParser() { s_gone = true; }
    simdjson::dom::parser m_parser;
    static thread_local bool s_gone;
};

thread_local bool ThreadParser::s_gone = false;

// The slower reader, into built values: for numbers beyond what simdjson reads, and at exit.
JSONValue parseIntoBuiltValues(const char *data, size_t length)
{
    TreeBuilder builder;
    if (!nlohmann::json::sax_parse(data, data + length, &builder))
        throw JSONParseError(builder.error());
    return builder.take();
}

} // namespace

JSONValue JSONValue::parse(const char *data, size_t length)
{
    // One parser per thread keeps its stage-one buffers between parses; each answer gets a
    // document of its own, which its values share. Once the thread's own objects are destroyed
    // (a parse from an exit handler) the program's statics may be going too, simdjson's among
    // them, so the text is read into built values instead.
    simdjson::dom::parser *parser = ThreadParser::get();
    if (!parser) {
        return parseIntoBuiltValues(data, length);
    }
    const std::shared_ptr<simdjson::dom::document> document = DocumentPool::shared().take();
    simdjson::dom::element root;
    const auto error = parser->parse_into_document(*document, reinterpret_cast<const uint8_t *>(data),
                                                   length, true)
                           .get(root);
    if (error == simdjson::NUMBER_ERROR) {
        return parseIntoBuiltValues(data, length);
    }
    if (error)
        throw JSONParseError(QString::fromUtf8(simdjson::error_message(error)));
    return JSONDocumentAccess::wrap(std::shared_ptr<const void>(document, document.get()), root);
}

JSONValue JSONValue::parse(const QByteArray &utf8)
{
    return parse(utf8.constData(), size_t(utf8.size()));
}

JSONValue JSONValue::parse(const QString &text)
{
    return parse(text.toUtf8());
}

} // namespace Orvane
