#pragma once

#include "Dialler.h"

#include <memory>

class PppDialler;

// The dialler of Linux builds: pppd on the card's modem port.
class PppCardDialler final : public Dialler
{
public:
    PppCardDialler();
    ~PppCardDialler() override;

    int connect(const DialRequest& request) override;
    int hangUp() override;
    bool isUp() override;

private:
    // Created on first use, on the thread that dials (the card thread), which then owns its pppd.
    PppDialler& ppp();

    std::unique_ptr<PppDialler> m_ppp;
};
