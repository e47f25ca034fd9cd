#pragma once

// The program's road to the card: the three entry points of DevCommand behind a small interface, so that
// windows and their tests can run against a fake card.
class CardApi
{
public:
    virtual ~CardApi() = default;
    virtual int read(int cmd, void* a, void* b) = 0;
    virtual int write(int cmd, void* a, int b) = 0;
    virtual int systemSetting(int cmd, void* arg) = 0;
    // Abandons the work under way on the card thread (DevCancel); safe from any thread.
    virtual void cancel(bool endLink) { (void)endLink; }
};

// The process-wide card: the real DevCommand library unless a test installed another one.
CardApi& cardApi();
// Installs `api` (not owned) as the process-wide card; null goes back to the real library.
void setCardApi(CardApi* api);
