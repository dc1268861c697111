#pragma once

#include "AppState/StateTestSupport.h"
#include "Engine/EngineError.h"
#include "EngineAPI/EngineCall.h"
#include "Kit/AppearancePreference.h"
#include "Kit/Theme.h"
#include "Support/CancellationToken.h"
#include "Support/Completion.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/HeldEngine.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

namespace Orvane::Testing {

// A state without an own app whose engine is a stand-in answering from a function.
class OpportunitiesTest : public StateTest {
protected:
    using Answer = std::function<JSONValue(const QString &tool, const JSONValue::Object &arguments)>;

    // The kit's look, so the palette follows the theme as in the application.
    OpportunitiesTest() { installLightLook(); }
    ~OpportunitiesTest() override { Theme::shared().setPreference(AppearancePreference::Light); }

    AppState &standIn(Answer answer)
    {
        m_answer = std::move(answer);
        AppState::Demo demo = [this](const QString &tool, const JSONValue::Object &arguments) {
            m_tools.append(tool);
            return m_answer ? m_answer(tool, arguments) : JSONValue(JSONValue::Object{});
        };
        m_root = makeRoot(false, host(), std::move(demo));
        return *m_root;
    }

    // Grabs the widget light and dark as <name>-light.png and <name>-dark.png.
    void shootBoth(QWidget &widget, const QString &name, QSize size = QSize(1100, 760))
    {
        for (bool dark : {false, true}) {
            Theme::shared().setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
            const QImage image = renderToPNG(widget, name + (dark ? "-dark" : "-light"), size);
            EXPECT_FALSE(image.isNull()) << name.toStdString();
        }
        Theme::shared().setPreference(AppearancePreference::Light);
    }

    std::unique_ptr<AppState> m_root;
    Answer m_answer;
    QStringList m_tools;
};

} // namespace Orvane::Testing
