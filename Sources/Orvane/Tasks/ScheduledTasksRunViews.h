#pragma once

#include "EngineAPI/EngineCall.h"
#include "State/EngineRequests.h"
#include "Support/Completion.h"
#include "Support/JSONValue.h"
#include "Workflows/ScheduledTaskStatus.h"
#include "Workflows/TaskMarks.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;
class QScrollArea;

namespace Orvane {

class HButton;
class ThemedLabel;

// A run's status word: "Needs approval", "Succeeded"...
QString runStatusText(ScheduledTaskStatus status);

// The small status dot of a task or run, in its status colour.
class TaskStatusDotView final : public QWidget {
public:
    explicit TaskStatusDotView(TaskStatusDot dot, QWidget *parent = nullptr);
    const TaskStatusDot &dot() const { return m_dot; }
    QSize sizeHint() const override { return {10, 10}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TaskStatusDot m_dot;
};

// A run's line in a list: the whole line is the target, lit while the pointer is over it.
class RunRow final : public QWidget {
public:
    RunRow(std::function<void()> pressed, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::function<void()> m_pressed;
    bool m_hover = false;
};

// What one run did: its status and time, the approval notice, a card per step with its
// messages and output, and the step log.
class ScheduledRunDetail final : public QWidget {
    Q_OBJECT

public:
    explicit ScheduledRunDetail(const JSONValue &run, QWidget *parent = nullptr);
    // The header's time: when the run finished, else when it started.
    static QString headerTime(const JSONValue &run);
};

// One run the page has already read, in a sheet of its own.
class RunSheet final : public QDialog {
    Q_OBJECT

public:
    explicit RunSheet(RunSheetItem item, QWidget *parent = nullptr);
};

// A task's runs; picking one reads it from the engine and shows it in place.
class RunDetailStore;

class RunHistorySheet final : public QDialog {
    Q_OBJECT

public:
    RunHistorySheet(EngineRequests::SenderRef engine, JSONValue workflow, std::vector<JSONValue> runs,
                    std::function<QDateTime()> now, QWidget *parent = nullptr);

    static QString runLabel(const JSONValue &run);

    // Reads the run; the sheet draws it as the read goes.
    Completion<> open(JSONValue run);
    void showList();

    const std::optional<RunSheetItem> &selected() const { return m_selected; }
    std::optional<QString> loadingID() const;
    std::optional<QString> error() const;

private:
    void render();

    RunDetailStore *m_detail;
    JSONValue m_workflow;
    std::vector<JSONValue> m_runs;
    std::function<QDateTime()> m_now;
    // The detail store's run, as the sheet shows it.
    std::optional<RunSheetItem> m_selected;

    ThemedLabel *m_title = nullptr;
    HButton *m_back = nullptr;
    ThemedLabel *m_errorLabel = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace Orvane
