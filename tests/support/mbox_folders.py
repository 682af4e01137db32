"""The mails of the MBOX files below a database's output folder, read with
Python's mailbox: the reference that the tests of other mail destinations
compare against."""

import glob
import mailbox
import os


def mbox_folders(database_folder, describe):
    """Folder path ("Projects/2024") -> {key: value} for each folder with
    mails, (key, value) being describe(message) for each of its mails; a
    key that comes again (one document listed twice in a folder) keeps the
    value of its first mail."""
    folders = {}
    for path in glob.glob(os.path.join(database_folder, "**", "MboxFile.mbx"), recursive=True):
        mails = {}
        for message in mailbox.mbox(path):
            key, value = describe(message)
            mails.setdefault(key, value)
        if mails:
            folders[os.path.relpath(os.path.dirname(path), database_folder)] = mails
    return folders


def mail_key(message):
    """What names one mail in every destination: Message-ID, Subject, Date."""
    return (str(message["Message-ID"]), str(message["Subject"]), str(message["Date"]))
