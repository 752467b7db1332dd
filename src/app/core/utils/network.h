#pragma once

class QNetworkAccessManager;

namespace norvel {

// The program's one network manager (created on first use, on the interface thread).
QNetworkAccessManager &network();

} // namespace norvel
