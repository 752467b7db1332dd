#pragma once

#include "core/utils/cancel_token.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace norvel {

// The direct-mode model: the Gemini API's generateContent with the user's own key.
// The key travels only in the x-goog-api-key header and never appears in an error text.
class GeminiClient
{
public:
    struct InlineData
    {
        QString mimeType;
        QByteArray data;
    };

    static inline const QString defaultModel = QStringLiteral("gemini-2.5-flash");
    static constexpr double temperature = 0.3;
    static constexpr int maxOutputTokens = 16384;
    // An answer of 16384 tokens is far below this; a bigger reply is broken and dropped unread.
    static constexpr qint64 maxAnswerBytes = 16LL * 1024 * 1024;

    explicit GeminiClient(QString apiKey, QString model = defaultModel);

    // Sends one user turn (the prompt, then the inline data when given). jsonResponse asks for
    // "application/json". Answers the concatenated text of the first candidate, or nothing when it has none.
    // Throws AiException (AiRequestCancelledException when the token fired); a reply that is not whole JSON, or that
    // takes longer than timeoutMs (<= 0: no limit), is an error too.
    [[nodiscard]] QCoro::Task<std::optional<QString>> generateContent(QString prompt,
                                                                      std::optional<InlineData> inlineData,
                                                                      bool jsonResponse, CancelToken cancel = {},
                                                                      int timeoutMs = 0) const;

    // The text with every occurrence of the key replaced.
    QString mask(QString text) const;

    const QString &model() const { return m_model; }

private:
    QString m_apiKey;
    QString m_model;
};

} // namespace norvel
