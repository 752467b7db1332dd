#include "services/ai_service.h"

namespace norvel {

void AiService::configure(const QString &apiKey)
{
    m_apiKey = apiKey;
}

} // namespace norvel
