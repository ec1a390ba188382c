#!/usr/bin/env python3
"""Runs a test program over a table of messages and what Python's email
package reads from each.

    mime_reference.py [EMULATOR...] PROGRAM

Writes every message of the table into a fresh folder as NN.eml, and beside
it the parts the reference parser finds: NN.text and NN.html (the decoded
bytes of the first text/plain and text/html part, absent when there is
none), NN.parts (the name of every other leaf part, one a line, in message
order) and NN.part.K (the decoded bytes of each). The folder's "cases" file
names the messages, one "NN description" a line. The program runs in that
folder with QV_MIME_REFERENCE set and compares its own reading."""
import email
import os
import shutil
import subprocess
import sys
import tempfile


def crlf(text):
    return text.replace("\n", "\r\n").encode("latin-1")


HEAD = "From: ann@example.org\nTo: bob@example.org\nSubject: table\nMIME-Version: 1.0\n"

MESSAGES = [
    ("single part, no line end after the text",
     crlf(HEAD + "Content-Type: text/plain; charset=us-ascii\n\nHello world\nsecond line")),
    ("single part ending with a line end",
     crlf(HEAD + "\nHello world\n")),
    ("mixed: text and a padded Base64 attachment",
     crlf(HEAD + 'Content-Type: multipart/mixed; boundary="mix"\n\n'
          "--mix\nContent-Type: text/plain\n\nSee the file.\n"
          '--mix\nContent-Type: application/octet-stream; name="abcd.bin"\n'
          'Content-Transfer-Encoding: base64\nContent-Disposition: attachment; filename="abcd.bin"\n\n'
          "QUJDRA==\n--mix--\n")),
    ("mixed: unpadded Base64 attachments, one and two bytes short of a group",
     crlf(HEAD + "Content-Type: multipart/mixed; boundary=mix\n\n"
          "--mix\nContent-Type: text/plain\n\nTwo files.\n\n"
          '--mix\nContent-Type: application/octet-stream; name="four.bin"\n'
          "Content-Transfer-Encoding: base64\nContent-Disposition: attachment\n\n"
          "AAECAw\n--mix\n"
          'Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n'
          'Content-Disposition: attachment; filename="five.bin"\n\n'
          "//79/Ps\n--mix--\n")),
    ("alternative inside related with an inline picture",
     crlf(HEAD + 'Content-Type: multipart/related; type="multipart/alternative"; boundary="rel"\n\n'
          '--rel\nContent-Type: multipart/alternative; boundary="alt"\n\n'
          "--alt\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
          "A picture follows=\n.\n"
          "--alt\nContent-Type: text/html; charset=iso-8859-1\n\n"
          '<p><img src="cid:dot@example.org"></p>\n'
          "--alt--\n"
          '--rel\nContent-Type: image/gif; name="dot.gif"\nContent-Transfer-Encoding: base64\n'
          "Content-ID: <dot@example.org>\n\n"
          "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\n"
          "--rel--\n")),
    ("quoted-printable text with soft breaks and escapes",
     crlf(HEAD + "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
          "caf=E9 au lait, a long line that the sender broke with a soft line break=\n"
          " right here; an equals sign =3D and a tab=09end\nlast line\n")),
    ("delimiter directly after the data",
     crlf(HEAD + "Content-Type: multipart/mixed; boundary=b\n\n"
          "--b\nContent-Type: text/plain\n\nHello world\n"
          '--b\nContent-Type: text/html\n\n<b>Hello world</b>\n'
          '--b\nContent-Type: application/pdf; name="r.pdf"\nContent-Disposition: attachment\n\n'
          "%PDF-1.4 raw\n--b--")),
    ("text ending with a line end, then the delimiter",
     crlf(HEAD + "Content-Type: multipart/alternative; boundary=b\n\n"
          "--b\nContent-Type: text/plain\n\nfirst line\nsecond line\n\n"
          "--b\nContent-Type: text/html\n\n<p>x</p>\n\n\n--b--\n")),
    ("preamble and epilogue",
     crlf(HEAD + 'Content-Type: multipart/mixed; boundary="pe"\n\n'
          "This is the preamble.\n--pe is not a delimiter here\n\n"
          "--pe\nContent-Type: text/plain\n\nbody text\n"
          '--pe\nContent-Type: text/x-note; name="note.txt"\nContent-Disposition: attachment\n\n'
          "a note\n--pe--\nThis is the epilogue.\n--pe\nnot a part\n")),
]


def name_of(part):
    return part.get_filename() or part.get_param("name") or ""


def reference_reading(data):
    """The text, the HTML and the other leaf parts (name, bytes) as the
    email package reads them."""
    message = email.message_from_bytes(data)
    text = html = None
    parts = []
    for part in message.walk():
        if part.is_multipart():
            continue
        kind = part.get_content_type()
        payload = part.get_payload(decode=True) or b""
        if part.get_content_disposition() == "attachment":
            parts.append((name_of(part), payload))
        elif kind == "text/html" and html is None:
            html = payload
        elif kind.startswith("text/") and text is None:
            text = payload
        else:
            parts.append((name_of(part), payload))
    return text, html, parts


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def main():
    folder = tempfile.mkdtemp(prefix="qv-mime-reference-")
    try:
        lines = []
        for number, (description, data) in enumerate(MESSAGES):
            stem = os.path.join(folder, "%02d" % number)
            write(stem + ".eml", data)
            text, html, parts = reference_reading(data)
            if text is not None:
                write(stem + ".text", text)
            if html is not None:
                write(stem + ".html", html)
            write(stem + ".parts", "".join(name + "\n" for name, _ in parts).encode("latin-1"))
            for k, (_, payload) in enumerate(parts):
                write("%s.part.%d" % (stem, k), payload)
            lines.append("%02d %s\n" % (number, description))
        write(os.path.join(folder, "cases"), "".join(lines).encode())
        env = dict(os.environ, QV_MIME_REFERENCE="cases")
        return subprocess.run(sys.argv[1:], env=env, cwd=folder).returncode
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
