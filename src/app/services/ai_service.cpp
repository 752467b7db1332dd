#include "services/ai_service.h"
