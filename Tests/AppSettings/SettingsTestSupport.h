#pragma once

#include "AI/AIEndpoints.h"
#include "AppState/StateTestSupport.h"
#include "Kit/AppearancePreference.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/Theme.h"
#include "Support/Gui/GuiTestSupport.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <vector>

namespace Orvane::Testing {

// Points one provider at the local server for the life of the object.
struct EndpointOverride {
    AIProviderID provider;
    EndpointOverride(AIProviderID provider, const QUrl &base) : provider(provider)
    {
        AIEndpoints::setOverride(provider, base);
    }
    ~EndpointOverride() { AIEndpoints::setOverride(provider, std::nullopt); }
};

// Every toast the centre shows while the object lives, in order.
struct ShownToasts {
    // What the toast was shown for (errors are worded from it).
    struct Shown {
        QString message;
        ToastKind kind;
    };
    std::vector<Shown> all;
    QMetaObject::Connection connection = QObject::connect(
        &ErrorToastCenter::shared(), &ErrorToastCenter::toastChanged, [this](const Motion &) {
            if (const std::optional<ErrorToast> &toast = ErrorToastCenter::shared().toast())
                all.push_back({toast->source, toast->kind});
        });

    ShownToasts() { ErrorToastCenter::shared().dismiss(); }
    ~ShownToasts()
    {
        QObject::disconnect(connection);
        ErrorToastCenter::shared().dismiss();
    }
    bool contains(const QString &message, ToastKind kind) const
    {
        for (const Shown &shown : all)
            if (shown.message == message && shown.kind == kind)
                return true;
        return false;
    }
};

// Runs `each` in the light appearance, then in the dark one, with the picture name's suffix.
inline void inLightAndDark(const std::function<void(const QString &suffix)> &each)
{
    installLightLook();
    for (const auto &[preference, suffix] :
         {std::pair{AppearancePreference::Light, QStringLiteral("-light")},
          std::pair{AppearancePreference::Dark, QStringLiteral("-dark")}}) {
        Theme::shared().setPreference(preference);
        each(suffix);
    }
    Theme::shared().setPreference(AppearancePreference::Light);
}

} // namespace Orvane::Testing
