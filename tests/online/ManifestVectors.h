#pragma once

// Update manifests signed with a key pair made for the tests by ostrel-manifest-sign ("keygen",
// then "sign"). Only the public half is kept; the private half made these texts and was thrown
// away, so the tests derive their broken variants from these texts without signing anything.
namespace ostrel::test::manifests
{
// The test key's juce::RSAKey text, "exponent,modulus" in hex.
inline constexpr const char* kTestPublicKey =
    "3,a1b370315cf8dc8dbf5414d22709a13672937823dff093c652605a4bb5861bb6221659828d337c2305165353"
    "8d1e5ac7a97e07d314f90026b78c54698050ca716f4f7c17fba49080f947194630007c1c324b7b039e4577efff"
    "895274cd198d6ad8b13e62b12d1738e57c262176544ae9b11d4bf2b1ade3ea4faad07baa550216587072222fae"
    "66c34399349697fab09d52621ef7a9b457a8c1708b1ff7a12d64619e8043d15cf27391a6d565c14580ba563ff8"
    "24815f3215b55a161cc75a2c72396826e030226ca88ec0e4469736d898eb13d3dd45c3e628f0c068cf0aa544c3"
    "c9e5de5db78e5626d3a276e102571cd8a24db34bb4a44e95bb5327c1472b36ed";

// 1.1.2, not critical, with a download link; notes with "·", "é", a tab, a quote and a backslash; an integer and a
// fractional extra member.
inline constexpr const char* kLatest112 =
    R"json({"product": "OSTREL", "latest": "1.1.2", "released": "2025-03-04", "critical": false, "download": {"win": "https://veskdsp.com/download/OSTREL-1.1.2-win.exe"}, "notes": ["Drive · TUBE character keeps its level at 4x", "Preset browser sorts names with é and other accents", "Tab\there, quote \" and backslash \\ kept"], "build": 100, "rollout": 0.25, "sig": "5adadd7e47f68c838223ed3d5da5c613cd1af1d6de7b8ab41f64b0a457d759d173baa8efd63b54de8f32f310c57b6073a7586d131505549a954c8da4de1f9d8efef333d9855e2717288ddc49650b4c8e75de8303429f23661fb3762d706e2d8030bc7166247d077a253f01f4d0436da7651e18d545c83e88a7f7fdc6e3267bc440e487dbad2a5990c46d8e4793079e686673f13bc4c7ec3cf9847387a89849712724351f9d5dff0a83765b11d98fabf1577dcaec3c7ce6bca24aad259d1870b6e718d28a072ff10bcefd96efa919cbb5ab03ecd5a8b26b8cf79539a68b624f88aeadd7d9cf51b34292f5c16ec707caf4274e64c06325d60f380131bbc00f9930"})json";

// the same release marked critical.
inline constexpr const char* kCritical112 =
    R"json({"product": "OSTREL", "latest": "1.1.2", "released": "2025-03-04", "critical": true, "download": {"win": "https://veskdsp.com/download/OSTREL-1.1.2-win.exe"}, "notes": ["Drive · TUBE character keeps its level at 4x", "Preset browser sorts names with é and other accents", "Tab\there, quote \" and backslash \\ kept"], "build": 100, "rollout": 0.25, "sig": "94a9252a366e58376beb7df31a08a5609f8955567bf581d8815d7d4ac5efc5759cde284f06fcfcf5749787978d0e67939c313abf360ffa6743a58f7f152d8f73dfef18225ea81fd4c656e956d15ed6c25c129111fb951db057ead66c8a9a80d7d43c9d0ca803ac0bddf922cf7d9e49d58c101cae07e08e95a00174fca94d2e074d28ffdbfb6a3342a631736ae128e29d1cb745f9e944f4304d9208552b0f12c69c67430a0add4f47f8ad8c0e795e4d951b7b5bce8fb957372eb72d380eb03d63b2a8e206bfd4fa9ee1089c1d88e3afb75672cd3bd42f76c671c1ea5a1521ae8fd425f7699c57ddae768b36ce094dd5c5a6a669438d656d9fbdc433ae911742a5"})json";

// the running version.
inline constexpr const char* kLatest111 =
    R"json({"product": "OSTREL", "latest": "1.1.1", "released": "2025-03-04", "critical": false, "download": {"win": "https://veskdsp.com/download/OSTREL-1.1.2-win.exe"}, "notes": ["Maintenance release"], "build": 100, "rollout": 0.25, "sig": "633b826d26d013b759a7ba573e74e473c0786ad45dbd87cc20af0c98b992545890455727b308dce74d38976ddced2182f1c78ca294bedbdfd84ee73e35f6e182623584cdf5b4d3998a5d7b70c5b631aa953abebc6be0d232cddf3a0cd89446365c06f0da8cb6014ba5771505a4d7de68ce3d9dc3487ce1fd2b573f89c9f8c23873dd5043eaf3372020481388a8bd2ef86235fe4bf2a7edeb6b86e3eaf27147f8541c90fc03514f5c95c302a47718f2385254b73ef69f1269d2c20bf2bb4ed983b2d9fbd93193aee2537fef53e682ccdea87812cfc82d56844faf162cb3bec12a4f8b738e6dc53326f8d85393b387245383c9d3a3202c35fc5a53d48b2c550b9b"})json";

// an older version, no notes.
inline constexpr const char* kLatest109 =
    R"json({"product": "OSTREL", "latest": "1.0.9", "released": "2025-03-04", "critical": false, "download": {"win": "https://veskdsp.com/download/OSTREL-1.1.2-win.exe"}, "notes": [], "build": 100, "rollout": 0.25, "sig": "8a4d53adcfb20e467f0b633df73a0f05116292d610df72c93be22a2675f956917ee1403b66d992d804dc1c61fc744bebb13c370c84b7d1c8ae4504e3fb5092bfe836cb3893ff7e53f7bf6e253e7c6326d561f5759f218eb8edd8f156399dea531c8934e8de71ad4e85a6cef892e232c506190d203ecebc5507a9717e444cb8a376b7705e51ffa53a4cdc956a3a90a32b2dda5509c1240d99fd5e51de11c63d74c1bb340eb7542c68889f9cf7510b03e8352647dd5013a8df758b7dc7c82d02a1f13045089aac3654d9ccbb8a76a1c0fc1b5d92d69156cb1d0921cd954a43b88726d3d25b3c5065b13aa02d4eb6494a1d316dec5330f070ee98e07ca21088ba7a"})json";

// 1.1.2 for the product "OTHER", validly signed.
inline constexpr const char* kOtherProduct =
    R"json({"product": "OTHER", "latest": "1.1.2", "released": "2025-03-04", "critical": false, "download": {"win": "https://veskdsp.com/download/OSTREL-1.1.2-win.exe"}, "notes": ["Drive · TUBE character keeps its level at 4x", "Preset browser sorts names with é and other accents", "Tab\there, quote \" and backslash \\ kept"], "build": 100, "rollout": 0.25, "sig": "6625fe80e41c5d9bdfcf10e3ecae8220d9a4743e030f61999c162d1b44bff7bf74f7d26cc6c564cc63bf26e4f01a477d66951cf53df70b0e0019644909e30229344d1baadc2c2d2ae21295decca9b0446b62443a8a871f0b35ba904f69abfefede9f95acbffb63df0c13a4f337e08ce96ccf595d9bfa13ad9477834285ed0ceef43ea995e805147407fafa23713d98bef30f6df4ea57460afe91a08f9be4a277a9703701a02c163912c3c9978571774d3a9a79da01e99b63e3e5829c7ebf9b9e8eb04c4558cd05e05a967176bfa2eb7c8c22fed22bd186835b152ce937622d8d4a5e6807ad26a9e0f9f27ddc4dd2c302261cc7ddb513cc091318e07477a3abd0"})json";

// 1.1.2 without a "download" member.
inline constexpr const char* kNoDownload =
    R"json({"product": "OSTREL", "latest": "1.1.2", "released": "2025-03-04", "critical": false, "notes": ["Drive · TUBE character keeps its level at 4x", "Preset browser sorts names with é and other accents", "Tab\there, quote \" and backslash \\ kept"], "build": 100, "rollout": 0.25, "sig": "457d7fc1b8a0b9187a4b2b49c98faa27a9c6fbf3879fdeee10366eafd4355ec2db1c4339ee0c2a045999e44f35ceb1a40964c6b11f444d7675ef84db23f4128ef8f2f2996ae55607ffb436611b32a56a6a8e2c27149158ba48772e89ba715067cdd66c987fd928b274b5dac84c77fca720b38d71d8dd4b823f7688db56c1b702c9c7a734bda66231833f42ee94134ce83d2f9b6055bb7f127abb32595f325fb199b7d9ed5c9ff29504e5c8e1c8aab0a0eb89eb8b064b8cd1e701cfd9aac6b365e2658a6b8de75b15d3613a9b248d7b947ae140e44ec774e238f2e0aa40f82cebf8687328bc5218701315408ae37b93835b1d1eed6bc9098f610d45db9c4980be"})json";

// 1.1.2 whose download link is unencrypted http.
inline constexpr const char* kHttpDownload =
    R"json({"product": "OSTREL", "latest": "1.1.2", "released": "2025-03-04", "critical": false, "download": {"win": "http://veskdsp.com/download/OSTREL-1.1.2-win.exe"}, "notes": ["Drive · TUBE character keeps its level at 4x", "Preset browser sorts names with é and other accents", "Tab\there, quote \" and backslash \\ kept"], "build": 100, "rollout": 0.25, "sig": "60c48d1bb672d8cea41facc3e7c5ce545ebd1ffb296ecfedf1250c2d0dc738d2bfc0fed547936eaedfb9e0767026a1fd3b5f70fdab7aea585b6dba6f6635c7b0cee9466022d9314b1810da24a1b6a8b6ec420909f6148fe04cebaf568ed6e5a8c7fe04914cb319b787757a803b5214e293ecbaa2ee1355537bc409d318d6d813bdfd91102e2cb53ae212879e8c457faf3c5d77cef31d3d5cefb2839832fafc5cce4eefbe08100da074b7ec95ae779393cc2728079968cad9b61e1a76381888d8a89bc5206656c058b1f8b685afecfb0e73277e2c0810f9f64b49e354924d857b31af0e7debbf9714588bad4ac9053d0808984c1509d8332a4a64c291c39ecd76"})json";

// the text of kLatest112 signed with a different key pair.
inline constexpr const char* kSignedByOtherKey =
    R"json({"product": "OSTREL", "latest": "1.1.2", "released": "2025-03-04", "critical": false, "download": {"win": "https://veskdsp.com/download/OSTREL-1.1.2-win.exe"}, "notes": ["Drive · TUBE character keeps its level at 4x", "Preset browser sorts names with é and other accents", "Tab\there, quote \" and backslash \\ kept"], "build": 100, "rollout": 0.25, "sig": "59501b4be02aab89d93d4e849f9953b2d28c01607e8f06606c9a01cdb87e1ea9691771904445d79c167277a4b0d741f139eb128945871aaf956c417d18acb26b0ffd59afbfe49b9f9636020ba34075bda1d277098e583bca5cefc17fe2510da5def12db2d53b907add33c7fa6f89534d24652cffb0b1786dce11704112f99fb72d48423bb3c8ab1d11c5b0b962e3ea09b39167c6e82236a6e002c695c18964095839fd64147f0280bbb85610f2e3301e8cedf429169ad009d31b5f9cb9fc3da300afbdd97d7b255c9594accb6a763dd817dd3f1147d997366ad378c47948f86a5b8b2bacb9d8d7839677af0398038bf5910504fa26f7c788c695cae224ccb16f"})json";
} // namespace ostrel::test::manifests
