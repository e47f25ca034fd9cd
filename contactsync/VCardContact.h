#pragma once

#include "SyncQt.h"
#include "VCardReader.h"

// The value a field code reads from a vCard. A field the card does not have reads as a null string, so its
// slot stays empty. Codes and the properties they read:
//
//   1 family name, 2 given name, 3 middle name (N)      5 full name (FN; else made from N)
//   101 business fax   102 home phone   103 home fax    104 mobile (CELL; else a TEL without any kind)
//   106 pager          111 car phone    112 ISDN        116 business phone
//   1000, 1001, 1002   first, second, third e-mail (EMAIL, preferred first)
//   2002 company, 2005 department (ORG)   2004 job title (TITLE)   2008 business address, 2010 home address
//   (ADR)   2012 web page (URL)   2013 birthday, 2014 anniversary (dates)   2016 nickname   4086 note (NOTE)
//
// Every other accepted code has no vCard property and reads as a null string.
SyncVariant vcardField(const VCard& card, int code);

// A contact item over one card.
class VCardContactItem : public SyncContactItem
{
public:
    explicit VCardContactItem(VCard card) : m_card(std::move(card)) {}
    std::optional<SyncVariant> property(int code) const override { return vcardField(m_card, code); }

private:
    VCard m_card;
};
