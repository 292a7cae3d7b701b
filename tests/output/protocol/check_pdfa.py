#!/usr/bin/env python3
"""Checks a PDF against the rules of PDF/A-1b (ISO 19005-1, level B) that a
file written by Qt's PDF writer can break, as far as they are read from the
file's own objects: Debian 12 packages no PDF/A validator. Prints each breach
and exits 1, or exits 0 when none is found.

Checked: the header and its binary comment; the trailer's /ID and no
encryption; the cross-reference offset; every stream's /Length against its
bytes; the catalogue's XMP metadata (unfiltered, pdfaid:part="1", pdfaid:conformance="B",
title, creator tool, producer and creation date as the Info dictionary has
them) and its GTS_PDFA1 output intent with an ICC profile; no transparency
(soft masks, constant alpha below 1, blend modes, transparency groups); no
JavaScript, embedded files, LZW, actions a viewer would run; every font
embedded, and a CIDSet for every embedded CID font subset."""

import re
import sys
import zlib


def main(path):
    data = open(path, 'rb').read()
    breaches = []

    def breach(text):
        breaches.append(text)

    if not re.match(rb'%PDF-1\.[0-4]\r?\n', data):
        breach('the header is not %PDF-1.0 to 1.4 on a line of its own')
    second = data.split(b'\n', 2)[1] if data.count(b'\n') > 1 else b''
    if not (second.startswith(b'%') and sum(1 for b in second[1:5] if b >= 128) == 4):
        breach('no comment of four bytes of 128 or more after the header')

    objects = {}
    for match in re.finditer(rb'(?m)^(\d+) 0 obj\b(.*?)\bendobj', data, re.S):
        objects[int(match.group(1))] = match.group(2)

    def resolve(value):
        ref = re.fullmatch(rb'\s*(\d+) 0 R\s*', value)
        return objects.get(int(ref.group(1)), b'').strip() if ref else value.strip()

    def dictionary(body):
        return body.split(b'stream')[0]

    def stream(body):
        match = re.search(rb'stream(\r\n|\n)(.*)endstream', body, re.S)
        if not match:
            return None, None
        return match.group(1), match.group(2)

    # Streams: /Length as the bytes between the EOL after "stream" and the
    # EOL before "endstream".
    for number, body in objects.items():
        eol, content = stream(body)
        if content is None:
            continue
        length = re.search(rb'/Length\s+(\d+(?: 0 R)?)', dictionary(body))
        if not length:
            breach(f'object {number}: a stream without /Length')
            continue
        expected = int(resolve(length.group(1)))
        # The data, then the EOL that must stand before endstream.
        if content[expected:] not in (b'\n', b'\r\n', b'\r'):
            breach(f'object {number}: /Length {expected} does not end its data before an EOL and endstream')

    trailer = data[data.rfind(b'trailer'):]
    if b'/Encrypt' in trailer:
        breach('the file is encrypted')
    if not re.search(rb'/ID\s*\[\s*<[0-9a-fA-F]+>\s*<[0-9a-fA-F]+>\s*\]', trailer):
        breach('the trailer has no /ID')
    startxref = re.search(rb'startxref\s+(\d+)', trailer)
    if not startxref or not data[int(startxref.group(1)):].startswith(b'xref'):
        breach('startxref does not point at the cross-reference table')

    root = re.search(rb'/Root\s+(\d+) 0 R', trailer)
    catalogue = objects.get(int(root.group(1)), b'') if root else b''
    if b'/Catalog' not in catalogue:
        breach('no catalogue')
    metadata = re.search(rb'/Metadata\s+(\d+) 0 R', catalogue)
    xmp = ''
    if not metadata:
        breach('the catalogue has no XMP metadata')
    else:
        body = objects.get(int(metadata.group(1)), b'')
        if b'/Filter' in dictionary(body):
            breach('the metadata stream is filtered')
        xmp = (stream(body)[1] or b'').decode('utf-8', 'replace')
    if not re.search(r'pdfaid:part(="1"|>1<)', xmp):
        breach('the XMP metadata does not say PDF/A-1')
    if not re.search(r'pdfaid:conformance(="B"|>B<)', xmp):
        breach('the XMP metadata does not say conformance B')

    intents = re.search(rb'/OutputIntents\s*\[([^\]]*)\]', catalogue)
    pdfa_intent = False
    for ref in re.findall(rb'(\d+) 0 R', intents.group(1) if intents else b''):
        intent = objects.get(int(ref), b'')
        profile = re.search(rb'/DestOutputProfile\s+(\d+) 0 R', intent)
        if re.search(rb'/S\s*/GTS_PDFA1', intent) and profile:
            icc = objects.get(int(profile.group(1)), b'')
            if re.search(rb'/N\s+[134]\b', dictionary(icc)):
                pdfa_intent = True
    if not pdfa_intent:
        breach('no GTS_PDFA1 output intent with an ICC profile')

    # The Info dictionary and the XMP metadata say the same.
    info_ref = re.search(rb'/Info\s+(\d+) 0 R', trailer)
    info = objects.get(int(info_ref.group(1)), b'') if info_ref else b''

    def info_text(key):
        match = re.search(rb'/' + key + rb'\s*\((.*?)\)\s*(?=/|>>)', info, re.S)
        if not match:
            return None
        raw = re.sub(rb'\\([()\\])', rb'\1', match.group(1))
        if raw.startswith(b'\xfe\xff'):
            return raw[2:].decode('utf-16-be')
        return raw.decode('latin-1')

    def xmp_value(name):
        match = re.search(name + r'="([^"]*)"', xmp) or re.search(name + r'>([^<]*)<', xmp)
        return match.group(1) if match else None

    title = info_text(b'Title')
    if title is not None:
        match = re.search(r'<dc:title>.*?<rdf:li[^>]*>(.*?)</rdf:li>', xmp, re.S)
        if not match or match.group(1) != title:
            breach('the title differs between the Info dictionary and the XMP metadata')
    for key, name in ((b'Creator', 'xmp:CreatorTool'), (b'Producer', 'pdf:Producer')):
        text = info_text(key)
        if text is not None and xmp_value(name) != text:
            breach(f'/{key.decode()} differs from {name}')
    created = info_text(b'CreationDate')
    if created is not None:
        match = re.match(r'D:(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})', created)
        xmp_created = xmp_value('xmp:CreateDate') or ''
        if not match or not xmp_created.startswith('{}-{}-{}T{}:{}:{}'.format(*match.groups())):
            breach('/CreationDate differs from xmp:CreateDate')

    # Dictionaries only: a content stream's bytes are no key.
    keys = b'\n'.join(dictionary(body) for body in objects.values()) + trailer
    for forbidden in (b'/JavaScript', b'/JS', b'/EmbeddedFiles', b'/LZWDecode', b'/Launch', b'/Sound',
                      b'/Movie', b'/ResetForm', b'/ImportData', b'/Encrypt'):
        if re.search(re.escape(forbidden) + rb'\b', keys):
            breach(f'{forbidden.decode()} is not allowed')
    for mask in re.findall(rb'/SMask\s*(/\w+|\d+ 0 R)', keys):
        if mask != b'/None':
            breach('a soft mask (transparency)')
    for alpha in re.findall(rb'/(?:CA|ca)\s+([0-9.]+)', keys):
        if float(alpha) != 1.0:
            breach(f'a constant alpha of {alpha.decode()} (transparency)')
    for mode in re.findall(rb'/BM\s*/(\w+)', keys):
        if mode not in (b'Normal', b'Compatible'):
            breach(f'the blend mode {mode.decode()} (transparency)')
    if re.search(rb'/Group\s*<<[^>]*/S\s*/Transparency', keys):
        breach('a transparency group')

    # Fonts: every one embedded; a CID font subset with its CIDSet.
    fonts = 0
    for number, body in objects.items():
        head = dictionary(body)
        if not re.search(rb'/Type\s*/Font\b', head) or re.search(rb'/Subtype\s*/(Type0|Type3)\b', head):
            continue
        fonts += 1
        descriptor_ref = re.search(rb'/FontDescriptor\s+(\d+) 0 R', head)
        descriptor = objects.get(int(descriptor_ref.group(1)), b'') if descriptor_ref else b''
        if not re.search(rb'/FontFile[23]?\s+\d+ 0 R', descriptor):
            breach(f'font object {number} is not embedded')
        subset = re.search(rb'/FontName\s*/[A-Z]{6}\+', descriptor)
        if re.search(rb'/Subtype\s*/CIDFontType[02]\b', head) and subset and b'/CIDSet' not in descriptor:
            breach(f'the CID font subset of object {number} has no CIDSet')
    if fonts == 0:
        breach('no font: the text would not be text')

    for text in breaches:
        print(text)
    return 1 if breaches else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
