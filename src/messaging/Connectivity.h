// Whether the workstation is connected, asked before a message is sent.
#pragma once

#include <QNetworkInformation>

namespace praxo::messaging {

class Connectivity
{
public:
    virtual ~Connectivity() = default;
    virtual bool isConnected() = 0;
};

// The desktop's reachability state through QNetworkInformation; connected when no backend can say.
class NetworkConnectivity final : public Connectivity
{
public:
    bool isConnected() override;
};

// A network of the practice counts, as a LAN connection always did; only "no network" and "this
// machine alone" count as not connected, and an unknown state as connected.
bool countsAsConnected(QNetworkInformation::Reachability reachability);

} // namespace praxo::messaging
