// Reachability through QNetworkInformation.
#include "Connectivity.h"

namespace praxo::messaging {

bool countsAsConnected(QNetworkInformation::Reachability reachability)
{
    using R = QNetworkInformation::Reachability;
    return reachability != R::Disconnected && reachability != R::Local;
}

bool NetworkConnectivity::isConnected()
{
    // When no backend is loaded and none offering reachability can be loaded, the state is unknown
    // and counts as connected, so a missing backend never blocks sending.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    return countsAsConnected(QNetworkInformation::instance()->reachability());
}

} // namespace praxo::messaging
