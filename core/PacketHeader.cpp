/*
 * Encodes and decodes the 16-byte packet header field by field in little-endian order, and frames
 * whole packets around it. To send, BuildPacket2 (and its shorthands BuildPacket and MakeRequest)
 * takes a body already written after the header, compresses it in place when that makes it
 * shorter, sums it, and writes the header last. To receive, CutPacket reads a header off the front
 * of the stream, waits until the whole packet has arrived, then deciphers into a per-thread
 * scratch buffer and decompresses or copies into the caller's buffer. Request codes pass through
 * RequestSerial in both directions, so the two DataFlag bits never leak into a code.
 */
#include "core/PacketHeader.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/ByteOrder.h"
#include "core/DataEncrypt.h"
#include "platform/foundation/Log.h"

bool PacketHeader::Read(const void* data, int len, PacketHeader* out) {
  // Short input is rejected before *out is touched.
  if (!data || !out || len < kPacketHeaderSize) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  out->magic = p[0];
  out->flags = p[1];
  out->PackageNum = p[2];
  out->PackageNo = p[3];
  out->checksum = ReadLE16(p + 4);
  out->bodyLen = ReadLE16(p + 6);
  // The session value is three bytes, low byte first; the fourth byte of the field is never read.
  out->session = p[8] | (p[9] << 8) | (static_cast<uint32_t>(p[10]) << 16);
  out->PageID = p[11];
  out->MainType = p[12];
  out->ChildType = p[13];
  // One 16-bit word holds both the 14-bit serial and the 2-bit DataFlag above it.
  uint16_t code = ReadLE16(p + 14);
  out->RequestCode = RequestSerial(code);
  out->DataFlag = static_cast<uint8_t>(code >> 14);
  return true;
}

void PacketHeader::Write(void* out) const {
  auto* p = static_cast<uint8_t*>(out);
  p[0] = magic;
  p[1] = flags;
  p[2] = PackageNum;
  p[3] = PackageNo;
  WriteLE16(p + 4, checksum);
  WriteLE16(p + 6, bodyLen);
  p[8] = static_cast<uint8_t>(session);
  p[9] = static_cast<uint8_t>(session >> 8);
  p[10] = static_cast<uint8_t>(session >> 16);
  p[11] = PageID;
  p[12] = MainType;
  p[13] = ChildType;
  // Both parts are masked so that an out-of-range RequestCode or DataFlag cannot spill into the
  // other.
  WriteLE16(p + 14, static_cast<uint16_t>(RequestSerial(RequestCode) | ((DataFlag & 3) << 14)));
}

uint16_t CalcPacketChecksum(const void* body, int len) {
  if (!body || len <= 0) return 0;
  const auto* p = static_cast<const uint8_t*>(body);
  uint32_t sum = 0;
  int i = 0;
  // Body {0x01, 0x02, 0x03}: the word 0x0201 plus the odd byte 0x03 gives 0x0204; any carry past
  // 16 bits is dropped on return.
  for (; i + 2 <= len; i += 2) sum += ReadLE16(p + i);
  if (i < len) sum += p[i];
  return static_cast<uint16_t>(sum);
}

uint16_t NextRequestCode(uint16_t& counter) {
  // The mask wraps 16383 + 1 = 16384 to 0, which becomes 1; a counter holding 65535 also wraps to
  // 0 and then to 1.
  counter = RequestSerial(static_cast<uint16_t>(counter + 1));
  if (counter == 0) counter = 1;
  return counter;
}

int BuildPacket2(uint8_t mainType, uint8_t childType, uint8_t pageId, int32_t session,
                 uint16_t requestCode, void* packet, int bodyLen, uint8_t cipher,
                 uint8_t packageNum, uint8_t packageNo) {
  // Refuses before anything is written, so the caller's buffer stays as it was.
  if (!packet || bodyLen < 0 || bodyLen > kMaxBodyLen) {
    foundation::logError("BuildPacket: bad body length %d", bodyLen);
    return -1;
  }
  auto* p = static_cast<uint8_t*>(packet);
  uint8_t* body = p + kPacketHeaderSize;
  PacketHeader h;
  h.MainType = mainType;
  h.ChildType = childType;
  h.PageID = pageId;
  h.session = static_cast<uint32_t>(session) & 0xFFFFFF;
  // The cipher number goes into flag bits 3-5; compression bits start at 0 and are set only if
  // compression succeeds.
  h.flags = static_cast<uint8_t>((cipher & 7) << 3);
  h.PackageNum = packageNum;
  h.PackageNo = packageNo;
  h.RequestCode = RequestSerial(requestCode);

  if (bodyLen > kCompressThreshold) {
    // The work area is large and compression is rare: allocate it only for this packet.
    auto work = std::make_unique<LzwWorkArea>();
    uint8_t scratch[kLzwMaxInput];
    // Bodies over 9000 bytes are refused by the compressor and go as they are.
    uint32_t r =
        LzwCompress(work.get(), body, static_cast<uint16_t>(bodyLen), scratch, sizeof scratch);
    // Accepting only a strictly shorter result means the compressed bytes always fit in the body's
    // own space, and a body that does not shrink goes unchanged with no LZW flag.
    if (!LzwFailed(r) && r < static_cast<uint32_t>(bodyLen)) {
      std::memcpy(body, scratch, r);
      bodyLen = static_cast<int>(r);
      h.flags |= kCompressLzw;
    }
  }
  // The checksum and length describe the final bytes on the wire, after any compression.
  h.checksum = CalcPacketChecksum(body, bodyLen);
  h.bodyLen = static_cast<uint16_t>(bodyLen);
  h.Write(p);
  return kPacketHeaderSize + bodyLen;
}

int BuildPacket(uint8_t mainType, uint8_t childType, uint8_t pageId, int32_t session,
                uint16_t requestCode, void* packet, int bodyLen, uint8_t cipher) {
  // A single-part message is part 0 of 1, so isLastPart holds for it.
  return BuildPacket2(mainType, childType, pageId, session, requestCode, packet, bodyLen, cipher, 1,
                      0);
}

int MakeRequest(uint8_t mainType, uint8_t childType, uint8_t pageId, int32_t session,
                uint16_t requestCode, void* packet, int bodyLen) {
  return BuildPacket(mainType, childType, pageId, session, requestCode, packet, bodyLen,
                     kCipherNone);
}

CutResult CutPacket(const uint8_t* data, int len, int maxPacket, const char* key, LzwWorkArea* work,
                    PacketHeader* header, uint8_t* body, int bodyCap, int* bodyLen, int* consumed) {
  if (!data || len < kPacketHeaderSize) return CutResult::Incomplete;
  PacketHeader h;
  PacketHeader::Read(data, len, &h);
  int total = kPacketHeaderSize + h.bodyLen;
  // Checked before the length wait, so a header announcing more than the buffer can hold fails now
  // instead of waiting for bytes that can never fit.
  if (total > maxPacket) {
    foundation::logError("CutPacket: packet of %d bytes exceeds %d", total, maxPacket);
    return CutResult::Bad;
  }
  if (len < total) return CutResult::Incomplete;
  // Flags are judged only once the whole packet is present, so Incomplete never reports a flag
  // error.
  if (h.cipher() > kCipherBody || h.compression() > kCompressLzw) {
    foundation::logError("CutPacket: unknown flags 0x%02x", h.flags);
    return CutResult::Bad;
  }
  if (!header || !body || bodyCap < 0 || (h.compression() == kCompressLzw && !work))
    return CutResult::Bad;

  const uint8_t* src = data + kPacketHeaderSize;
  int srcLen = h.bodyLen;
  // Deciphered text goes to a per-thread scratch so the caller's bytes stay as received.
  thread_local std::vector<uint8_t> plain;
  if (h.cipher() == kCipherBody) {
    if (plain.size() < static_cast<size_t>(srcLen)) plain.resize(kMaxBodyLen + 1);
    int r = CDataEncrypt::Decrypt(src, srcLen, plain.data(), srcLen, key);
    if (r < 0) {
      foundation::logError("CutPacket: body of %d bytes does not decipher (%d)", srcLen, r);
      return CutResult::Bad;
    }
    src = plain.data();
    srcLen = r;
    // Clears the cipher bits (3-5) so the header handed out describes a plain body.
    h.flags &= 0xC7;
  }
  int out;
  if (h.compression() == kCompressLzw) {
    // The decompressor takes a 16-bit capacity, so bodyCap is clamped to 65535 before narrowing.
    uint16_t cap = static_cast<uint16_t>(bodyCap > kMaxBodyLen ? kMaxBodyLen : bodyCap);
    uint32_t r = LzwDecompress(work, src, static_cast<uint16_t>(srcLen), body, cap);
    if (LzwFailed(r)) {
      foundation::logError("CutPacket: body does not decompress (0x%08x)", r);
      return CutResult::Bad;
    }
    out = static_cast<int>(r);
    // Clears the compression bits (0-2) for the same reason as the cipher bits above.
    h.flags &= 0xF8;
  } else {
    out = srcLen < bodyCap ? srcLen : bodyCap;
    if (out > 0) std::memcpy(body, src, static_cast<size_t>(out));
  }
  // From here bodyLen is the delivered length, while *consumed stays the wire length (16 + the
  // received body length) that the caller drops from its buffer.
  h.bodyLen = static_cast<uint16_t>(out);
  *header = h;
  if (bodyLen) *bodyLen = out;
  if (consumed) *consumed = total;
  return CutResult::Complete;
}
