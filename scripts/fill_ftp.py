"""Fills a folder with a file for every download address of the first page of each category, as quenlix-cli
reads them from the demo site, so that the demo's FTP server has something real to hand aria2.

Usage: fill_ftp.py CLI SITE_ROOT FTP_ROOT FOLDER
"""
import json
import os
import subprocess
import sys
import urllib.parse


def main():
    cli, site, ftp_root, folder = sys.argv[1:5]
    for index in range(11):
        run = subprocess.run([cli, "--site", site, "--json", "--links", "list", str(index)],
                             capture_output=True, text=True, check=False)
        if run.returncode not in (0, 1) or not run.stdout.strip():
            continue
        for row in json.loads(run.stdout).get("rows", []):
            for address in row.get("addresses", []):
                if not address.startswith(ftp_root + "/"):
                    continue
                path = urllib.parse.unquote(address[len(ftp_root) + 1:])
                target = os.path.realpath(os.path.join(folder, path))
                if not target.startswith(os.path.realpath(folder) + os.sep):
                    continue  # an address that climbs out of the folder is not served
                os.makedirs(os.path.dirname(target), exist_ok=True)
                if not os.path.exists(target):
                    with open(target, "wb") as out:
                        # Sparse: takes no disk, and at the server's pace a download can be watched.
                        out.truncate(8 * 1024 * 1024)


if __name__ == "__main__":
    main()
