/*
 * Decodes camera replies one byte at a time with a state machine. Feed returns true when the byte
 * completes a reply or shows a bad address or socket, and only then is the output written. State,
 * camera, socket and collected data are kept between calls, so a packet may arrive in pieces, but
 * each line needs its own parser.
 */
#include "camera/VISCAReplyParser.h"

namespace vandrel {

bool VISCAReplyParser::Feed(std::uint8_t byte, VISCAReply& out) {
  auto done = [&](VISCAReply::Type type) {
    // Clears the whole result, so code, length and data have to be filled in after this call.
    out = VISCAReply{};
    out.type = type;
    out.camera = camera_;
    out.socket = socket_;
    state_ = 0;
    return true;
  };
  switch (state_) {
    case 0:
      // Between packets, a byte with a non-zero low half is ignored unless it is 88, which opens a
      // broadcast.
      if ((byte & 0x0F) != 0) {
        if (byte == 0x88) state_ = 7;
        return false;
      }
      // 90 gives camera 1 and F0 camera 7, while 80 gives 0 and is reported at once as a bad
      // address.
      camera_ = (byte >> 4) - 8;
      if (camera_ >= 1 && camera_ <= 7) {
        state_ = 1;
        return false;
      }
      Skip(byte);
      out = VISCAReply{};
      out.type = VISCAReply::Type::BadAddress;
      out.code = byte;
      return true;
    case 1: {
      const int kind = byte >> 4;
      socket_ = byte & 0x0F;
      if (kind == 4 || kind == 5 || kind == 6) {
        if (socket_ > 2) {
          Skip(byte);
          out = VISCAReply{};
          out.type = VISCAReply::Type::BadSocket;
          out.camera = camera_;
          out.socket = socket_;
          return true;
        }
        // The high half picks the path: 4 acknowledgement, 5 completion or inquiry answer, 6
        // error. So 41 leads to state 2 with socket 1, and 53 was already refused for socket 3.
        state_ = kind == 4 ? 2 : kind == 5 ? 4 : 5;
        fill_ = 0;
      } else if (kind == 3) {
        state_ = 3;
      } else {
        Skip(byte);
      }
      return false;
    }
    case 2:
      if (byte == 0xFF) return done(VISCAReply::Type::Ack);
      Skip(byte);
      return false;
    case 3:
      if (byte == 0xFF) return done(VISCAReply::Type::NetworkChange);
      Skip(byte);
      return false;
    case 4:
      if (byte != 0xFF) {
        // More than 17 data bytes: the answer is dropped up to its FF.
        if (fill_ >= kMaxData)
          Skip(byte);
        else
          data_[fill_++] = byte;
        return false;
      }
      // The data count alone tells the two apart: 90 51 FF is a completion on socket 1, 90 50 02
      // FF an inquiry answer of length 1.
      if (fill_ == 0) return done(VISCAReply::Type::Completion);
      done(VISCAReply::Type::Inquiry);
      out.length = fill_;
      out.data = data_;
      return true;
    case 5:
      if (byte == 0x01 || byte == 0x02 || byte == 0x03 || byte == 0x04 || byte == 0x05 || byte == 0x41) {
        error_ = byte;
        state_ = 6;
      } else {
        Skip(byte);
      }
      return false;
    case 6:
      if (byte == 0xFF) {
        done(VISCAReply::Type::Error);
        out.code = error_;
        return true;
      }
      Skip(byte);
      return false;
    case 7:
      if (byte == 0x01 || byte == 0x30) {
        broadcast_ = byte;
        state_ = 8;
      } else {
        Skip(byte);
      }
      return false;
    case 8:
      if (broadcast_ == 0x30) {
        // The count byte says one more than the cameras on the bus (0 to 7);
        // any other byte, the closing FF above all, drops the packet.
        if (byte < 0x01 || byte > 0x08) {
          Skip(byte);
          return false;
        }
        count_ = byte;
        state_ = 9;
      } else if (byte == 0x00) {
        state_ = 9;
      } else {
        Skip(byte);
      }
      return false;
    case 9:
      if (broadcast_ == 0x30) {
        if (byte != 0xFF) {
          Skip(byte);
          return false;
        }
        // A broadcast names no single camera, so the values left by an earlier reply are cleared
        // before done copies them. For 88 30 03 FF the code is 3, meaning two cameras.
        camera_ = 0;
        socket_ = 0;
        done(VISCAReply::Type::AddressSet);
        out.code = count_;
        return true;
      }
      if (byte == 0x01)
        state_ = 10;
      else
        Skip(byte);
      return false;
    case 10:
      if (byte == 0xFF) {
        camera_ = 0;
        socket_ = 0;
        return done(VISCAReply::Type::IfClear);
      }
      Skip(byte);
      return false;
    // Discards the rest of an unwanted packet; its FF makes the next byte a header again.
    default:
      if (byte == 0xFF) state_ = 0;
      return false;
  }
}

}  // namespace vandrel
