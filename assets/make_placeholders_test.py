#!/usr/bin/env python3
"""Where make_placeholders.py takes the DejaVu fonts from, and what it says when none are found."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_placeholders as placeholders  # noqa: E402


class FontSearch(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory()
        self.root = self.temporary.name

    def tearDown(self):
        self.temporary.cleanup()

    def folder(self, name, fonts):
        path = os.path.join(self.root, name)
        os.makedirs(path)
        for font in fonts:
            with open(os.path.join(path, font), "wb") as f:
                f.write(("%s in %s" % (font, name)).encode())
        return path

    def test_the_first_folder_holding_every_font(self):
        debian = self.folder("debian", placeholders.FONTS)
        user = self.folder("user", placeholders.FONTS)
        partial = self.folder("partial", placeholders.FONTS[:-1])
        missing = os.path.join(self.root, "missing")
        cases = [
            ("the first that holds them", [debian, user], debian),
            ("a folder without one of them is passed over", [partial, user], user),
            ("a missing folder is passed over", [missing, user], user),
            ("none holds them", [missing, partial], None),
            ("no folders", [], None),
        ]
        for what, folders, want in cases:
            self.assertEqual(placeholders.font_folder(folders), want, what)

    def test_the_fonts_are_copied_from_the_folder_found(self):
        fonts = self.folder("Library/Fonts", placeholders.FONTS)
        out = os.path.join(self.root, "out")
        placeholders.main(out, [os.path.join(self.root, "missing"), fonts])
        for font in placeholders.FONTS:
            with open(os.path.join(out, "fonts", font), "rb") as f:
                self.assertEqual(f.read(), ("%s in Library/Fonts" % font).encode())

    def test_without_the_fonts_it_names_what_to_install_and_writes_nothing(self):
        partial = self.folder("partial", placeholders.FONTS[1:])
        out = os.path.join(self.root, "out")
        with self.assertRaises(SystemExit) as stop:
            placeholders.main(out, [partial])
        message = str(stop.exception.code)
        for part in ["DejaVuSans.ttf", partial, "fonts-dejavu-core", "fonts-dejavu-extra",
                     "brew install --cask font-dejavu"]:
            self.assertIn(part, message)
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
