// The release's SBOM (scripts/release.py writes dist/release/sbom.cdx.json) checked offline:
// valid against the CycloneDX 1.6 JSON schema (the strict one, shipped in the pinned
// @cyclonedx/cyclonedx-library), every Debian package's version the installed one (dpkg-query),
// every file's SHA-256 the file's, the executable's the build's, and what went into the program
// there: the compiler, the linker, MinGW-w64's runtime, the C++ runtime, the fonts with their
// licence, the page.
//   node check-sbom.mjs <sbom.cdx.json> <the unsigned DarviaAssistenza.exe>
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';

import * as CDX from '@cyclonedx/cyclonedx-library';

const [file, exe] = process.argv.slice(2);
if (!file || !exe) {
  console.error('usage: node check-sbom.mjs <sbom.cdx.json> <DarviaAssistenza.exe>');
  process.exit(2);
}
const problems = [];
const text = fs.readFileSync(file, 'utf8');
const invalid = await new CDX.Validation.JsonStrictValidator(CDX.Spec.Version.v1dot6).validate(text);
if (invalid) problems.push(`not valid CycloneDX 1.6: ${JSON.stringify(invalid)}`);
const bom = JSON.parse(text);
const sha256 = (path) => crypto.createHash('sha256').update(fs.readFileSync(path)).digest('hex');
const prop = (c, name) => c.properties?.find((p) => p.name === name)?.value;

const product = bom.metadata?.component;
if (product?.hashes?.[0]?.content !== sha256(exe)) problems.push(`the executable's SHA-256 is not ${exe}'s`);
const components = bom.components ?? [];
for (const c of components) {
  const pkg = prop(c, 'darvia:debian-package');
  if (pkg) {
    const installed = execFileSync('dpkg-query', ['-W', '-f', '${Version}', pkg], { encoding: 'utf8' }).trim();
    if (c.version !== installed) problems.push(`${c.name}: version ${c.version}, installed ${pkg} ${installed}`);
    const encoded = installed.replaceAll(':', '%3A').replaceAll('+', '%2B');
    if (!c.purl?.startsWith(`pkg:deb/debian/${pkg}@${encoded}?`)) problems.push(`${c.name}: purl ${c.purl}`);
  }
  const path = prop(c, 'darvia:file');
  if (path && c.hashes?.[0]?.content !== sha256(path)) problems.push(`${c.name}: SHA-256 is not ${path}'s`);
}
const withRole = (role) => components.filter((c) => prop(c, 'darvia:role') === role);
const expect = [
  ['compiler', (c) => /^clang/.test(c.name)],
  ['linker', (c) => /^lld/.test(c.name)],
  ['mingw-w64-runtime', (c) => c.name === 'libmingwex.a'],
  ['mingw-w64-runtime', (c) => c.name === 'crt2u.o'],
  ['c++-runtime', (c) => c.name === 'libstdc++.a'],
  ['font', (c) => c.name === 'Geist-Variable.woff2' && c.licenses?.[0]?.expression === 'OFL-1.1'],
  ['font', (c) => c.name === 'GeistMono-Variable.woff2' && c.licenses?.[0]?.expression === 'OFL-1.1'],
  ['page', (c) => c.name === 'page.html'],
];
for (const [role, fits] of expect) {
  if (!withRole(role).some(fits)) problems.push(`no ${role} component such as ${fits.toString().split('=> ')[1]}`);
}
const refs = new Set(bom.dependencies?.find((d) => d.ref === product?.['bom-ref'])?.dependsOn ?? []);
for (const c of components) if (!refs.has(c['bom-ref'])) problems.push(`${c.name}: not among the program's dependencies`);

for (const p of problems) console.error(`sbom: ${p}`);
console.log(problems.length ? `sbom: ${problems.length} problems in ${file}` : `sbom: ${file} is valid, ${components.length} components`);
process.exit(problems.length ? 1 : 0);
