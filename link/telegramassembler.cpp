/*
 * Assembles frames byte by byte: hunt for a start byte, accept only a known type byte next, then
 * collect bytes until an end byte follows a start byte. complete_ and completeCount_ keep the
 * finished frame for takeFrame() only until the next byte arrives.
 */
#include "link/telegramassembler.h"

#include "link/frame.h"
#include "link/modulevariant.h"

#include <utility>

bool TelegramAssembler::baue_string(quint8 b)
{
    rxActivity_ = true;
    complete_ = false;

    if (assemblyCount_ == 0) {
        if (b == frame::StartByte) {
            telegramBuffer_[0] = char(b);
            assemblyCount_ = 1;
        }
        return false;
    }
    if (assemblyCount_ == 1) {
        if (variantFromTypeByte(b)) {
            telegramBuffer_[1] = char(b);
            assemblyCount_ = 2;
        } else {
            // The rejected byte is not checked again as a new start byte.
            assemblyCount_ = 0;
        }
        return false;
    }
    if (assemblyCount_ >= MaxFrame) {
        // Full without an end pair: this byte is dropped, not taken as a start byte.
        assemblyCount_ = 0;
        return false;
    }

    telegramBuffer_[assemblyCount_++] = char(b);
    // After the increment, index assemblyCount_ - 2 is the byte before b, so only a start byte
    // followed by an end byte completes a frame.
    complete_ = (b == frame::EndByteA || b == frame::EndByteB)
        && quint8(telegramBuffer_[assemblyCount_ - 2]) == frame::StartByte;
    if (complete_) {
        completeCount_ = assemblyCount_;
        assemblyCount_ = 0;
    }
    return complete_;
}

QByteArray TelegramAssembler::takeFrame()
{
    if (!std::exchange(complete_, false))
        return {};
    return QByteArray(telegramBuffer_, completeCount_);
}

bool TelegramAssembler::takeActivity()
{
    return std::exchange(rxActivity_, false);
}

void TelegramAssembler::dropFrame()
{
    assemblyCount_ = 0;
    complete_ = false;
}
