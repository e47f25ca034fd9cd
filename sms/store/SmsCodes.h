#pragma once

// State codes of a message (column 4 of the message model, column 1 of the sms table).
namespace SmsState {
inline constexpr int Read = 1;
inline constexpr int Unread = 2;
inline constexpr int Sent = 3;
inline constexpr int Failed = 4;
} // namespace SmsState

// Box codes: the folder a message is filed in (column 5 of the message model).
namespace SmsBox {
inline constexpr int None = -1; // a state outside 1-4 read without a box: the message shows in no folder
inline constexpr int Inbox = 0;
inline constexpr int Send = 1;
inline constexpr int Draft = 2;
inline constexpr int Collect = 3;
inline constexpr int Dustbin = 4;
inline constexpr int Report = 5;
inline constexpr int Count = 6;
} // namespace SmsBox

// The folder a message belongs in by its state alone: where a table without a box column, or a card
// (which knows only states), files it. `failedIsDraft` gives failed messages the draft box, as a table
// without a box column was always read.
inline int boxOfState(int state, bool failedIsDraft)
{
    switch (state) {
    case SmsState::Read:
    case SmsState::Unread:
        return SmsBox::Inbox;
    case SmsState::Sent:
        return SmsBox::Send;
    case SmsState::Failed:
        return failedIsDraft ? SmsBox::Draft : SmsBox::Send;
    default:
        return SmsBox::None;
    }
}
